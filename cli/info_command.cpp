// qorl-sprite info FILE: one "name: value" line per fact, easy to grep.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "model/frame_timing.h"

namespace qorl::cli {
namespace {

// Image numbers run on across both lists: the RGBA list starts where the indexed one ends, so with
// 3 indexed images the first RGBA image prints as #3. An entry may be a tuple or a list, and its
// first two items print as WIDTHxHEIGHT.
void printImages(const List& images, size_t firstIndex, const char* kind) {
  for (size_t i = 0; i < images.size(); ++i) {
    const Tuple& triple = images[i].isTuple() ? images[i].asTuple() : Tuple(images[i].asList());
    std::printf("image #%zu: %s %lldx%lld\n", firstIndex + i, kind, static_cast<long long>(triple[0].asInt()),
                static_cast<long long>(triple[1].asInt()));
  }
}

}  // namespace

int runInfo(const Args& args) {
  requireArguments(args, 1, findCommand("info"));
  const Sprite sprite = loadDocument(args[0]);
  const List& indexed = sprite.images();
  const List& rgba = sprite.rgbaImages();
  const List& animations = sprite.animations();
  // The totals cover every animation: each animation is a list of frames, and each frame record's
  // "subframes" list adds to the subframe count.
  size_t frames = 0, subframes = 0;
  for (const Value& animation : animations) {
    frames += animation.asList().size();
    for (const Value& frame : animation.asList())
      subframes += recordField(frame, "subframes").asList().size();
  }
  std::printf("file: %s\n", args[0].c_str());
  std::printf("images: %zu\n", indexed.size() + rgba.size());
  std::printf("indexed images: %zu\n", indexed.size());
  std::printf("RGBA images: %zu\n", rgba.size());
  std::printf("animations: %zu\n", animations.size());
  std::printf("frames: %zu\n", frames);
  std::printf("subframes: %zu\n", subframes);
  printImages(indexed, 0, "indexed");
  printImages(rgba, indexed.size(), "RGBA");
  for (size_t a = 0; a < animations.size(); ++a) {
    const List& animFrames = animations[a].asList();
    size_t animSubframes = 0;
    for (const Value& frame : animFrames) animSubframes += recordField(frame, "subframes").asList().size();
    // Animations are numbered from 1 here, while image numbers start at 0; the duration is
    // animationDuration over that animation's frame list.
    std::printf("animation %zu: %zu frames, %zu subframes, %lld ms\n", a + 1, animFrames.size(),
                animSubframes, static_cast<long long>(animationDuration(animFrames)));
  }
  // Standard output is buffered, so a failed write may only show at the flush; checking it here
  // makes it a CommandError instead of a silent success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw CommandError("cannot write to standard output");
  return kExitOk;
}

}  // namespace qorl::cli
