#include "sprite/drawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sprite/decode.h"
#include "sprite/sprite.h"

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

int _bestsize(int64_t dim) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  const int64_t boundary = std::min<int64_t>(maxSize, dim);
  int64_t size = 1;
  while (size < boundary) size *= 2;
  return static_cast<int>(size);
}

namespace {

std::string textureWhere(int64_t index) { return "texture " + std::to_string(index); }

struct ImageEntry {
  int64_t width = 0;
  int64_t height = 0;
  const Bytes* pixels = nullptr;
};

// (width, height, pixels) with the pixel string exactly as long as the size
// says, so no later step reads past it.
ImageEntry readImageEntry(const Value& entry, int64_t bytesPerPixel, int64_t textureIndex) {
  const std::string where = textureWhere(textureIndex);
  const std::vector<Value>* items = nullptr;
  if (entry.isTuple()) items = &entry.asTuple();
  if (entry.isList()) items = &entry.asList();
  if (!items || items->size() != 3) {
    throw SpriteError(where + ": image entry must be a (width, height, pixels) triple, not " +
                      (items ? std::to_string(items->size()) + " items" : std::string(entry.typeName())));
  }
  ImageEntry image;
  try {
    image.width = (*items)[0].asInt();
    image.height = (*items)[1].asInt();
    image.pixels = &(*items)[2].asBytes();
  } catch (const std::exception& e) {
    throw SpriteError(where + ": " + e.what());
  }
  constexpr int64_t kMaxSide = 0x7fffffff;
  if (image.width < 0 || image.height < 0 || image.width > kMaxSide || image.height > kMaxSide) {
    throw SpriteError(where + ": impossible image size " + std::to_string(image.width) + "x" +
                      std::to_string(image.height));
  }
  // Both sides are below 2^31, so the product times 4 fits 64 bits.
  const uint64_t expected = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) *
                            static_cast<uint64_t>(bytesPerPixel);
  if (image.pixels->size() != expected) {
    throw SpriteError(where + ": a " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                      " image needs " + std::to_string(expected) + " bytes of pixels, not " +
                      std::to_string(image.pixels->size()));
  }
  return image;
}

// Box-filtered reduction to newW x newH (each at most the source size).
// Colour is averaged weighted by alpha, so transparent texels (whatever their
// colour) do not darken or tint the edges of the shape.
std::string shrinkRGBA(std::string_view src, int64_t w, int64_t h, int64_t newW, int64_t newH) {
  std::string out(static_cast<size_t>(newW * newH * 4), '\0');
  for (int64_t dy = 0; dy < newH; ++dy) {
    const int64_t y0 = dy * h / newH;
    const int64_t y1 = std::max(y0 + 1, (dy + 1) * h / newH);
    for (int64_t dx = 0; dx < newW; ++dx) {
      const int64_t x0 = dx * w / newW;
      const int64_t x1 = std::max(x0 + 1, (dx + 1) * w / newW);
      double r = 0, g = 0, b = 0, a = 0;
      for (int64_t y = y0; y < y1; ++y) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(src.data()) + (y * w + x0) * 4;
        for (int64_t x = x0; x < x1; ++x, p += 4) {
          r += p[0] * double(p[3]);
          g += p[1] * double(p[3]);
          b += p[2] * double(p[3]);
          a += p[3];
        }
      }
      const double count = double((y1 - y0) * (x1 - x0));
      unsigned char* q = reinterpret_cast<unsigned char*>(&out[(dy * newW + dx) * 4]);
      if (a > 0) {
        q[0] = static_cast<unsigned char>(std::lround(r / a));
        q[1] = static_cast<unsigned char>(std::lround(g / a));
        q[2] = static_cast<unsigned char>(std::lround(b / a));
      }
      q[3] = static_cast<unsigned char>(std::lround(a / count));
    }
  }
  return out;
}

// Uploads the image centred in a zero-filled tw x th texture in one call:
// the same texels as clearing the texture and sub-loading the image, at half
// the upload cost. Odd slack leaves the spare column and row after the image.
void uploadCentred(std::string_view pixels, int64_t w, int64_t h, int tw, int th) {
  if (w == tw && h == th) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return;
  }
  std::vector<unsigned char> texels(static_cast<size_t>(tw) * static_cast<size_t>(th) * 4, 0);
  const int64_t left = (tw - w) / 2;
  const int64_t bottom = (th - h) / 2;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  for (int64_t row = 0; row < h; ++row) {
    std::copy_n(pixels.data() + row * rowBytes, rowBytes, texels.begin() + ((bottom + row) * tw + left) * 4);
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
}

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

void Sprite::releaseDrawing() {
  if (drawing_) drawing_->release();
}

void Sprite::initDrawing() {
  if (!drawing_) drawing_ = std::make_shared<DrawingTextures>();
  drawing_->release();

  const int64_t ntex = ntextures();
  const int64_t nIndexed = nImages();
  if (ntex < 0) throw SpriteError("ntextures is negative (" + std::to_string(ntex) + ")");
  const List& indexed = images();
  const List& rgba = rgbaImages();
  // Names are made only for texture indices that have an image entry: a
  // count beyond them is reported at the first missing index below, and a
  // huge count read from a file must not make GL allocate names for it.
  const int64_t firstMissing = static_cast<int64_t>(indexed.size()) < nIndexed
                                   ? static_cast<int64_t>(indexed.size())
                                   : nIndexed + static_cast<int64_t>(rgba.size());
  const int64_t nNames = std::max<int64_t>(0, std::min(ntex, firstMissing));

  std::vector<GLuint> names(static_cast<size_t>(nNames));
  if (nNames > 0) glGenTextures(static_cast<GLsizei>(nNames), names.data());
  drawing_->names = names;
  List textureList;
  textureList.reserve(names.size());
  for (GLuint name : names) textureList.emplace_back(static_cast<int64_t>(name));
  setAttr("textures", Value::list(std::move(textureList)));
  Value texsizeValue = Value::list();
  setAttr("texsize", texsizeValue);
  List& texsize = texsizeValue.asList();  // shared with the attribute: filled as textures are

  for (int64_t i = 0; i < ntex; ++i) {
    if (i >= nNames) {
      throw SpriteError(textureWhere(i) + ": the sprite has " + std::to_string(ntex) + " textures but only " +
                        std::to_string(i) + " images");
    }
    std::string decoded;
    std::string_view pixels;
    int64_t w, h;
    if (i < nIndexed) {
      const ImageEntry image = readImageEntry(indexed[i], 1, i);
      try {
        decoded = rgbaDecode(*image.pixels, pal());
      } catch (const std::exception& e) {
        throw SpriteError(textureWhere(i) + ": " + e.what());
      }
      pixels = decoded;
      w = image.width;
      h = image.height;
    } else {
      const ImageEntry image = readImageEntry(rgba[i - nIndexed], 4, i);
      pixels = *image.pixels;
      w = image.width;
      h = image.height;
    }
    const int tw = _bestsize(w);
    const int th = _bestsize(h);
    if (w > tw || h > th) {
      // Larger than the largest texture: shrink to fit, keeping proportions.
      // The tighter side fills its texture exactly; the other follows.
      int64_t newW = tw, newH = th;
      if (w * th >= h * tw) {
        newH = std::max<int64_t>(1, h * tw / w);
      } else {
        newW = std::max<int64_t>(1, w * th / h);
      }
      decoded = shrinkRGBA(pixels, w, h, newW, newH);
      pixels = decoded;
      w = newW;
      h = newH;
    }
    glBindTexture(GL_TEXTURE_2D, names[static_cast<size_t>(i)]);
    // Filtering first: with the initial mipmap filter still set, the GL may
    // reserve storage for a whole mipmap chain when the image arrives.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    uploadCentred(pixels, w, h, tw, th);
    texsize.push_back(Value::tuple({Value(tw), Value(th)}));
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
}

namespace {

// One subframe's fields, all read (and checked) before anything is drawn.
struct SubframeFields {
  double x, y, imageNum, direction, red, green, blue, alpha, scaleX, scaleY, rgba;
};

SubframeFields readSubframe(const Value& subframe) {
  SubframeFields f;
  double* const slots[11] = {&f.x,    &f.y,     &f.imageNum, &f.direction, &f.red, &f.green,
                             &f.blue, &f.alpha, &f.scaleX,   &f.scaleY,    &f.rgba};
  for (int k = 0; k < 11; ++k) {
    const Value& v = recordField(subframe, kSubframeKeys[k]);
    if (!v.isNumber()) {
      throw SpriteError(std::string("subframe '") + kSubframeKeys[k] + "' must be a number, not " +
                        v.typeName());
    }
    *slots[k] = v.asReal();
  }
  return f;
}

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
    if (f.imageNum < 0) continue;
    if (f.imageNum != std::floor(f.imageNum) || f.imageNum > 9.0e18) {
      throw SpriteError("subframe 'imageNum' must be a whole number, not " + std::to_string(f.imageNum));
    }
    if (f.rgba != 0 && nIndexed < 0) nIndexed = sprite.nImages();
    const int64_t t = static_cast<int64_t>(f.imageNum) + (f.rgba != 0 ? nIndexed : 0);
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

void Sprite::draw(int64_t nanim, int64_t nframe) const {
  forEachQuad(*this, nanim, nframe, [](const Quad& quad) {
    const SubframeFields& f = quad.f;
    glBindTexture(GL_TEXTURE_2D, quad.texture);
    glPushMatrix();
    glScalef(0.02f, 0.02f, 0.0f);
    glTranslatef(static_cast<float>(2.0 * f.x), static_cast<float>(2.0 * -f.y), 0.0f);
    glScalef(static_cast<float>(f.scaleX * quad.sizeX), static_cast<float>(f.scaleY * quad.sizeY), 0.0f);
    glBegin(GL_QUADS);
    glColor4f(static_cast<float>(f.red / 255.0), static_cast<float>(f.green / 255.0),
              static_cast<float>(f.blue / 255.0), static_cast<float>(f.alpha / 255.0));
    // With "direction" 0 the first texel column lies along the right edge:
    // the image is mirrored left to right.
    const float uLeft = f.direction == 0 ? 1.0f : 0.0f;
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

std::optional<SceneRect> frameBounds(const Sprite& sprite, int64_t nanim, int64_t nframe) {
  std::optional<SceneRect> bounds;
  forEachQuad(sprite, nanim, nframe, [&](const Quad& quad) {
    // The same placement as draw(): centre (0.04 x, -0.04 y), half sides
    // 0.02 * scale * texture size.
    const double cx = 0.04 * quad.f.x, cy = -0.04 * quad.f.y;
    const double hx = std::fabs(0.02 * quad.f.scaleX * quad.sizeX);
    const double hy = std::fabs(0.02 * quad.f.scaleY * quad.sizeY);
    if (!(hx > 0 && hy > 0) || !std::isfinite(cx + cy + hx + hy)) return;  // draws nothing measurable
    const SceneRect r{cx - hx, cy - hy, cx + hx, cy + hy};
    if (!bounds) {
      bounds = r;
    } else {
      bounds->left = std::min(bounds->left, r.left);
      bounds->bottom = std::min(bounds->bottom, r.bottom);
      bounds->right = std::max(bounds->right, r.right);
      bounds->top = std::max(bounds->top, r.top);
    }
  });
  return bounds;
}

}  // namespace qorl
