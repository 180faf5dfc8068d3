#include "render/drawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/document_images.h"
#include "model/sprite.h"
#include "render/frame_extent.h"
#include "render/texture_pixels.h"

namespace qorl {

// The texture names a sprite made, shared by its copies (which share its
// attributes too) and deleted when the last of them goes.
struct DrawingTextures {
  std::vector<GLuint> names;

  void release() {
    // Without a current context there is nothing to delete them from (the
    // context that owned them is gone, and its names with it).
    if (!names.empty() && glGetString(GL_VERSION) != nullptr) {
      glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
    }
    names.clear();
  }
  ~DrawingTextures() { release(); }
};

namespace {

GLint maxTextureSize() {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  return maxSize;
}

std::string textureWhere(int64_t index) { return "texture " + std::to_string(index); }

const List& listAttr(const Sprite& sprite, const char* name) {
  try {
    return sprite.attr(name).asList();
  } catch (const SpriteError&) {
    throw;
  } catch (const std::exception& e) {
    throw SpriteError(std::string("attribute '") + name + "': " + e.what());
  }
}

void checkIndex(int64_t index, size_t size, const char* what) {
  if (index < 0 || static_cast<uint64_t>(index) >= size) {
    throw std::out_of_range(std::string(what) + " index " + std::to_string(index) + " out of range (" +
                            std::to_string(size) + (size == 1 ? " entry)" : " entries)"));
  }
}

}  // namespace

int _bestsize(int64_t dim) { return bestTextureSize(dim, maxTextureSize()); }

namespace {

// The texture names `sprite` owns, made on first use.
DrawingTextures& texturesOf(const Sprite& sprite) {
  std::shared_ptr<void>& state = sprite.layerState();
  if (!state) state = std::make_shared<DrawingTextures>();
  return *static_cast<DrawingTextures*>(state.get());
}

}  // namespace

bool hasCurrentContext() { return glGetString(GL_VERSION) != nullptr; }

void releaseDrawing(Sprite& sprite) {
  if (sprite.layerState()) texturesOf(sprite).release();
}

void initDrawing(Sprite& sprite) {
  DrawingTextures& drawing = texturesOf(sprite);
  drawing.release();

  const int64_t ntex = sprite.ntextures();
  const int64_t nIndexed = sprite.nImages();
  if (ntex < 0) throw SpriteError("ntextures is negative (" + std::to_string(ntex) + ")");
  const List& indexed = sprite.images();
  const List& rgba = sprite.rgbaImages();
  // Names are made only for texture indices that have an image entry: a
  // count beyond them is reported at the first missing index below, and a
  // huge count read from a file must not make GL allocate names for it.
  const int64_t firstMissing = static_cast<int64_t>(indexed.size()) < nIndexed
                                   ? static_cast<int64_t>(indexed.size())
                                   : nIndexed + static_cast<int64_t>(rgba.size());
  const int64_t nNames = std::max<int64_t>(0, std::min(ntex, firstMissing));

  std::vector<GLuint> names(static_cast<size_t>(nNames));
  if (nNames > 0) glGenTextures(static_cast<GLsizei>(nNames), names.data());
  drawing.names = names;
  List textureList;
  textureList.reserve(names.size());
  for (GLuint name : names) textureList.emplace_back(static_cast<int64_t>(name));
  sprite.setAttr("textures", Value::list(std::move(textureList)));
  Value texsizeValue = Value::list();
  sprite.setAttr("texsize", texsizeValue);
  List& texsize = texsizeValue.asList();  // shared with the attribute: filled as textures are

  const GLint maxSize = maxTextureSize();
  for (int64_t i = 0; i < ntex; ++i) {
    if (i >= nNames) {
      throw SpriteError(textureWhere(i) + ": the sprite has " + std::to_string(ntex) + " textures but only " +
                        std::to_string(i) + " images");
    }
    const TexturePixels texels = texturePixels(sprite, i, maxSize);
    glBindTexture(GL_TEXTURE_2D, names[static_cast<size_t>(i)]);
    // Filtering first: with the initial mipmap filter still set, the GL may
    // reserve storage for a whole mipmap chain when the image arrives.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // The image already sits centred in its zero-filled field: one upload
    // gives the same texels as clearing the texture and sub-loading the image.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texels.width(), texels.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    texsize.push_back(Value::tuple({Value(texels.width()), Value(texels.height())}));
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
}

namespace {

// One subframe's fields, all read (and checked) before anything is drawn,
// in the order of kSubframeFields.
using SubframeFields = SubframeNumbers;
constexpr size_t kX = subframeFieldIndex("x"), kY = subframeFieldIndex("y"),
                 kImageNum = subframeFieldIndex("imageNum"), kDirection = subframeFieldIndex("direction"),
                 kRed = subframeFieldIndex("red"), kGreen = subframeFieldIndex("green"),
                 kBlue = subframeFieldIndex("blue"), kAlpha = subframeFieldIndex("alpha"),
                 kScaleX = subframeFieldIndex("scaleX"), kScaleY = subframeFieldIndex("scaleY"),
                 kRgba = subframeFieldIndex("rgba");

SubframeFields readSubframe(const Value& subframe) { return readSubframeNumbers(subframe); }

// Where and how one subframe is drawn: its fields, its texture and the
// texture's size in texels.
struct Quad {
  SubframeFields f;
  GLuint texture;
  double sizeX, sizeY;
};

// Calls `use` with each subframe of the frame that draws something, in
// drawing order. Every index and field is checked first, so a fault throws
// before `use` sees that subframe.
template <class Use>
void forEachQuad(const Sprite& sprite, int64_t nanim, int64_t nframe, Use&& use) {
  const List& anims = sprite.animations();
  checkIndex(nanim, anims.size(), "animation");
  const Value& animation = anims[static_cast<size_t>(nanim)];
  if (!animation.isList())
    throw SpriteError(std::string("an animation must be a list, not ") + animation.typeName());
  const List& frames = animation.asList();
  checkIndex(nframe, frames.size(), "frame");
  const Value& subframesValue = recordField(frames[static_cast<size_t>(nframe)], "subframes");
  if (!subframesValue.isList()) {
    throw SpriteError(std::string("frame 'subframes' must be a list, not ") + subframesValue.typeName());
  }
  const List& subframes = subframesValue.asList();
  // Looked up only once a subframe needs them: a frame whose subframes all
  // show nothing draws without them.
  const List* textures = nullptr;
  const List* texsizes = nullptr;
  int64_t nIndexed = -1;

  for (const Value& subframe : subframes) {
    Quad quad{readSubframe(subframe), 0, 0.0, 0.0};
    const SubframeFields& f = quad.f;
    if (f[kRgba] != 0 && f[kImageNum] >= 0 && nIndexed < 0) nIndexed = sprite.nImages();
    const std::optional<int64_t> shown = subframeTexture(f[kImageNum], f[kRgba], nIndexed);
    if (!shown) continue;
    const int64_t t = *shown;
    if (!textures) {
      textures = &listAttr(sprite, "textures");
      texsizes = &listAttr(sprite, "texsize");
    }
    const List& texsize = *texsizes;
    checkIndex(t, textures->size(), "texture");
    checkIndex(t, texsize.size(), "texture size");
    try {
      const Value& size = texsize[static_cast<size_t>(t)];
      const std::vector<Value>& pair = size.isList() ? static_cast<const std::vector<Value>&>(size.asList())
                                                     : static_cast<const std::vector<Value>&>(size.asTuple());
      if (pair.size() != 2) throw SpriteError("a texture size must be a pair");
      quad.sizeX = pair[0].asReal();
      quad.sizeY = pair[1].asReal();
      quad.texture = static_cast<GLuint>((*textures)[static_cast<size_t>(t)].asInt());
    } catch (const std::out_of_range&) {
      throw;
    } catch (const std::exception& e) {
      throw SpriteError(textureWhere(t) + ": " + e.what());
    }
    use(quad);
  }
}

}  // namespace

std::optional<TextureFilter> textureFilterNamed(std::string_view name) {
  if (name == "linear") return TextureFilter::Linear;
  if (name == "nearest") return TextureFilter::Nearest;
  return std::nullopt;
}

void draw(const Sprite& sprite, int64_t nanim, int64_t nframe, const DrawStyle& style) {
  const GLint filter = style.filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
  const auto& tint = style.tint;
  forEachQuad(sprite, nanim, nframe, [filter, &tint](const Quad& quad) {
    const SubframeFields& f = quad.f;
    glBindTexture(GL_TEXTURE_2D, quad.texture);
    // The filtering belongs to the texture object: set on every draw, as
    // the view and the picture outputs may each ask for either.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glPushMatrix();
    glScalef(0.02f, 0.02f, 0.0f);
    glTranslatef(static_cast<float>(2.0 * f[kX]), static_cast<float>(2.0 * -f[kY]), 0.0f);
    glScalef(static_cast<float>(f[kScaleX] * quad.sizeX), static_cast<float>(f[kScaleY] * quad.sizeY), 0.0f);
    glBegin(GL_QUADS);
    glColor4f(static_cast<float>(f[kRed] / 255.0) * tint[0], static_cast<float>(f[kGreen] / 255.0) * tint[1],
              static_cast<float>(f[kBlue] / 255.0) * tint[2],
              static_cast<float>(f[kAlpha] / 255.0) * tint[3]);
    // With "direction" 0 the first texel column lies along the right edge:
    // the image is mirrored left to right.
    const float uLeft = f[kDirection] == 0 ? 1.0f : 0.0f;
    const float uRight = 1.0f - uLeft;
    glTexCoord2f(uLeft, 0.0f);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glTexCoord2f(uRight, 0.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glTexCoord2f(uRight, 1.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glTexCoord2f(uLeft, 1.0f);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glEnd();
    glPopMatrix();
  });
}

}  // namespace qorl
