/*
 * Writes a document's rendered frames as separate PNGs, as a sprite sheet with an atlas and an
 * optional Godot resource, or as one animation in GIF, WebP or APNG. forEachFrame walks animations
 * and their frames in document order through one FrameRenderer, passing each picture to a callback
 * with a running index. frameDurations reads durations in the same order, so the two line up by
 * position. The frame-file and sheet exports encode everything first and then hand all their files
 * to replaceFiles in one call. Sheet exports are first checked by checkOutputs so that no path is
 * used for two outputs.
 */
#include "pictures/picture_exports.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "model/frame_timing.h"
#include "pictures/animated_gif.h"
#include "pictures/animated_png.h"
#include "pictures/animation_names.h"
#include "pictures/engine_atlases.h"

namespace qorl::pictures {

namespace fs = std::filesystem;

namespace {

// weakly_canonical lets an output that does not exist yet still match another spelling of the same
// path.
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec;
}

}  // namespace

// Each output is compared with every input and with each earlier output, so a clash names the
// later of the two paths.
void checkOutputs(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (const std::string& input : inputs)
      if (sameFile(outputs[i], input))
        throw PictureError(outputs[i] +
                           ": is also an input, and inputs are never written; choose another output");
    for (size_t j = 0; j < i; ++j)
      if (sameFile(outputs[i], outputs[j]))
        throw PictureError(outputs[i] + ": given for two outputs; choose two different files");
  }
}

void forEachFrame(const Sprite& sprite, const FrameGeometry& geometry, std::optional<int64_t> animation,
                  const std::function<void(size_t, Picture)>& take) {
  const std::vector<size_t> counts = frameCounts(sprite);
  // The check uses the 0-based number, but the message shows it 1-based: asking for 2 in a
  // two-animation document reports "no animation 3".
  if (animation && (*animation < 0 || static_cast<uint64_t>(*animation) >= counts.size())) {
    throw PictureError("there is no animation " + std::to_string(*animation + 1) + ": the document has " +
                       std::to_string(counts.size()));
  }
  FrameRenderer renderer(sprite, geometry);
  size_t index = 0;
  for (size_t a = 0; a < counts.size(); ++a) {
    // Skipped animations do not advance index, so with one animation chosen the indices run from 0
    // to n-1.
    if (animation && static_cast<int64_t>(a) != *animation) continue;
    for (size_t f = 0; f < counts[a]; ++f) take(index++, renderer.render(int64_t(a), int64_t(f)));
  }
}

std::vector<int> frameDurations(const Sprite& sprite, std::optional<int64_t> animation) {
  std::vector<int> durations;
  int64_t a = 0;
  for (const Value& frames : sprite.animations()) {
    // Entries that are not lists add no durations but still count toward a, so the number asked
    // for names the same position in the animations list.
    if ((!animation || a == *animation) && frames.isList())
      for (const Value& frame : frames.asList()) durations.push_back(int(frameDuration(frame)));
    ++a;
  }
  return durations;
}

std::vector<Picture> renderFrames(const Sprite& sprite, const FrameGeometry& geometry,
                                  std::optional<int64_t> animation) {
  std::vector<Picture> frames;
  forEachFrame(sprite, geometry, animation,
               [&](size_t, Picture frame) { frames.push_back(std::move(frame)); });
  return frames;
}

std::vector<std::string> exportFrames(const Sprite& sprite, const std::string& folder,
                                      const std::string& name, const FrameGeometry& geometry) {
  // The name becomes part of each file name through frameName, so a '/' would place files
  // elsewhere.
  if (name.empty() || name.find('/') != std::string::npos)
    throw PictureError("frame files need a plain name without '/', not \"" + name + "\"");
  std::error_code ec;
  // A missing folder, a path that is not a folder, and a failed query all raise ENOTDIR before
  // anything is rendered.
  if (!fs::is_directory(folder, ec))
    throw std::system_error(ENOTDIR, std::generic_category(), "cannot write frames into " + folder);
  std::vector<std::string> names;
  // Names are built in the same animation-then-frame order that forEachFrame uses, so callback
  // index i selects names[i].
  const std::vector<size_t> counts = frameCounts(sprite);
  for (size_t a = 0; a < counts.size(); ++a)
    for (size_t f = 0; f < counts[a]; ++f)
      names.push_back((fs::path(folder) / (frameName(name, a, f) + ".png")).string());
  if (names.empty()) throw PictureError("the document has no frames to export");
  // Encoded as drawn: only the compressed files wait for the writing.
  std::vector<std::pair<std::string, std::string>> files;
  forEachFrame(sprite, geometry, std::nullopt, [&](size_t i, Picture frame) {
    files.emplace_back(names[i], encodePicture(frame, PictureFormat::Png));
  });
  // Nothing is written until every frame has been rendered and encoded.
  replaceFiles(files);
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.first);
  return paths;
}

namespace {

// The animations an export covers: those asked for, each once and present,
// or every one.
std::vector<int64_t> chosenAnimations(const std::vector<size_t>& counts, const std::vector<int64_t>& asked) {
  // For example, with 3 animations, a request of {2, 0} gives {2, 0}, {1, 1} fails on its second
  // entry, and {3} fails as "no animation 4".
  std::vector<int64_t> chosen = asked;
  if (chosen.empty())
    for (size_t a = 0; a < counts.size(); ++a) chosen.push_back(int64_t(a));
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (chosen[i] < 0 || static_cast<uint64_t>(chosen[i]) >= counts.size())
      throw PictureError("there is no animation " + std::to_string(chosen[i] + 1) + ": the document has " +
                         std::to_string(counts.size()));
    // Only entries before i are searched, so the later of two equal numbers is the one reported.
    if (std::find(chosen.begin(), chosen.begin() + i, chosen[i]) != chosen.begin() + i)
      throw PictureError("animation " + std::to_string(chosen[i] + 1) + " is asked for twice");
  }
  return chosen;
}

}  // namespace

SheetSummary exportSheet(const Sprite& sprite, const std::string& sheetPath, const std::string& atlasPath,
                         const FrameGeometry& geometry, const SheetOptions& options) {
  // Only the outputs are compared with one another, since no inputs are passed.
  checkOutputs(options.godotPath.empty() ? std::vector<std::string>{sheetPath, atlasPath}
                                         : std::vector<std::string>{sheetPath, atlasPath, options.godotPath},
               {});
  checkSheetOptions(options);
  const std::vector<size_t> counts = frameCounts(sprite);
  const std::vector<int64_t> chosen = chosenAnimations(counts, options.animations);
  const std::vector<std::string> animationNames = distinctAnimationNames(sprite, chosen);
  // When keys are names, the sheet file's name without its extension is the stem of every frame
  // key.
  const std::string stem = fs::path(sheetPath).stem().string();
  // Every frame on the sheet, in the sheet's order, with its key.
  std::vector<std::pair<int64_t, int64_t>> order;
  std::vector<std::string> keys;
  std::vector<AtlasAnimation> animations;
  std::vector<int> durations;
  for (size_t i = 0; i < chosen.size(); ++i) {
    const int64_t a = chosen[i];
    animations.push_back({animationNames[i], counts[size_t(a)]});
    for (size_t f = 0; f < counts[size_t(a)]; ++f) {
      // Index keys count across the whole sheet rather than within one animation: after a 3-frame
      // animation, the next frame's key is "3".
      keys.push_back(options.keys == AtlasKeys::Index ? std::to_string(order.size())
                                                      : frameName(stem, size_t(a), f));
      order.emplace_back(a, int64_t(f));
    }
    // Durations are appended animation by animation in chosen order, matching the order of frames
    // in order.
    const std::vector<int> own = frameDurations(sprite, a);
    durations.insert(durations.end(), own.begin(), own.end());
  }

  SheetSummary summary;
  summary.frames = order.size();
  Picture sheet;
  std::vector<AtlasFrame> frames;
  if (options.packing == SheetPacking::Grid) {
    // The grid is laid out from the frame count and the render size, and its size is checked
    // against maxSize before the sheet is made.
    summary.grid = layoutSheet(order.size(), geometry.width, geometry.height, options.columns);
    if (summary.grid.width() > options.maxSize || summary.grid.height() > options.maxSize) {
      throw PictureError(
          "a sheet of " + std::to_string(summary.grid.width()) + "x" + std::to_string(summary.grid.height()) +
          " pixels is larger than the largest side allowed, " + std::to_string(options.maxSize));
    }
    sheet = emptySheet(summary.grid);
    // Unlike the packed branch, order may be empty here, and then no renderer is built.
    if (!order.empty()) {
      FrameRenderer renderer(sprite, geometry);
      for (size_t i = 0; i < order.size(); ++i)
        placeFrame(summary.grid, sheet, i, renderer.render(order[i].first, order[i].second));
    }
    frames = gridAtlasFrames(summary.grid, {order.size()}, stem);
    summary.stored = order.size();
  } else {
    if (order.empty()) throw PictureError("the document has no frames to put on a sheet");
    SheetPacker packer(options);
    FrameRenderer renderer(sprite, geometry);
    for (size_t i = 0; i < order.size(); ++i)
      packer.add(keys[i], renderer.render(order[i].first, order[i].second));
    PackedSheet packed = packer.pack();
    sheet = std::move(packed.sheet);
    frames = std::move(packed.frames);
    summary.stored = packed.stored;
  }
  // Names and durations are assigned by position, which gives grid frames their keys and every
  // frame its own duration.
  for (size_t i = 0; i < frames.size() && i < order.size(); ++i) {
    frames[i].name = keys[i];
    frames[i].durationMs = durations[i];
  }
  summary.width = sheet.width;
  summary.height = sheet.height;
  // The atlas names the picture as seen from its own folder.
  const fs::path atlasFolder = fs::absolute(fs::path(atlasPath)).parent_path();
  // For example, a sheet at out/img/s.png with its atlas at out/s.json is named img/s.png. An
  // empty relative path falls back to the bare file name.
  fs::path image = fs::absolute(fs::path(sheetPath)).lexically_relative(atlasFolder);
  if (image.empty()) image = fs::path(sheetPath).filename();
  const std::string atlas =
      options.format == AtlasFormat::Libgdx
          ? libgdxAtlas(frames, animations, image.string(), sheet.width, sheet.height, geometry.filter)
          : atlasJson(frames, animations, sheet.width, sheet.height, image.string(), options.format,
                      scaleText(geometry.scale));
  std::vector<std::pair<std::string, std::string>> files = {
      {sheetPath, encodePicture(sheet, PictureFormat::Png)}, {atlasPath, atlas}};
  if (!options.godotPath.empty()) {
    const fs::path resourceFolder = fs::absolute(fs::path(options.godotPath)).parent_path();
    // This uses the same relative naming as the atlas, written with forward slashes as
    // generic_string gives them.
    fs::path texture = fs::absolute(fs::path(sheetPath)).lexically_relative(resourceFolder);
    if (texture.empty()) texture = fs::path(sheetPath).filename();
    files.emplace_back(options.godotPath, godotSpriteFrames(frames, animations, texture.generic_string()));
  }
  replaceFiles(files);
  return summary;
}

namespace {

// renderFrames has already rejected an animation number out of range, and an animation with no
// frames fails here before any encoder runs.
std::vector<Picture> animationFrames(const Sprite& sprite, int64_t animation, const FrameGeometry& geometry) {
  std::vector<Picture> frames = renderFrames(sprite, geometry, animation);
  if (frames.empty()) throw PictureError("animation " + std::to_string(animation + 1) + " has no frames");
  return frames;
}

}  // namespace

ThresholdedPixels exportGif(const Sprite& sprite, int64_t animation, const std::string& path,
                            const FrameGeometry& geometry, std::optional<int> delayMs,
                            std::optional<MatteColour> matte) {
  std::vector<Picture> frames = animationFrames(sprite, animation, geometry);
  // The count is taken on the frames as rendered, before matte blending changes them.
  const ThresholdedPixels thresholded = countThresholded(frames);
  if (matte) blendOverMatte(frames, *matte);
  saveAnimatedGif(path, frames,
                  delayMs ? std::vector<int>(frames.size(), *delayMs) : frameDurations(sprite, animation));
  return thresholded;
}

void exportWebp(const Sprite& sprite, int64_t animation, const std::string& path,
                const FrameGeometry& geometry, const WebpOptions& options) {
  const std::vector<Picture> frames = animationFrames(sprite, animation, geometry);
  // Frames and durations come from the same animation in the same order, so they pair up by
  // position.
  replaceFile(path, encodeAnimatedWebp(frames, frameDurations(sprite, animation), options));
}

void exportApng(const Sprite& sprite, int64_t animation, const std::string& path,
                const FrameGeometry& geometry) {
  const std::vector<Picture> frames = animationFrames(sprite, animation, geometry);
  replaceFile(path, encodeAnimatedPng(frames, frameDurations(sprite, animation)));
}

}  // namespace qorl::pictures
