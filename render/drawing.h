// Textures and drawing of a sprite: the drawing layer, above the document
// model, which knows nothing of it (the Python view binds these functions as
// the methods Sprite.initDrawing and Sprite.draw). OpenGL only: every call
// needs a current context whose state the scene set-up made (scene.h).
//
// Texture set-up uploads what texturePixels (texture_pixels.h, no GL) makes
// of each image, with GL_MAX_TEXTURE_SIZE as the largest texture.
//
// Errors: a texture, animation or frame index outside its list throws
// std::out_of_range before any GL call for that subframe (the subframes
// before it stay drawn); a malformed image or record throws SpriteError or
// DecodeError naming the texture index or the field.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "render/scene.h"

namespace qorl {

class Sprite;

// Turns each image into one texture and sets the sprite's `textures` and
// `texsize`; the texture names made before are deleted first. The names
// belong to the sprite and its copies (Sprite::layerState) and are deleted
// with the last of them, or by releaseDrawing.
void initDrawing(Sprite& sprite);

// How texels become pixels when a texture is drawn larger or smaller than
// its size: Linear blends neighbouring texels (the view's smooth scaling),
// Nearest takes the nearest one, so that pixel art keeps square pixels at
// every zoom.
enum class TextureFilter { Linear, Nearest };

// "linear" or "nearest"; nothing for any other name.
std::optional<TextureFilter> textureFilterNamed(std::string_view name);

// How a frame is drawn: the filtering, and a colour and opacity that
// multiply every subframe's own (the onion skin's tinted neighbours).
struct DrawStyle {
  TextureFilter filter = TextureFilter::Linear;
  std::array<float, 4> tint{1.0f, 1.0f, 1.0f, 1.0f};
};

// Draws frame `nframe` of animation `nanim` (0-based), one textured quad per
// subframe in list order.
void draw(const Sprite& sprite, int64_t nanim, int64_t nframe, const DrawStyle& style = {});

// Deletes the textures that initDrawing made (never names merely read from
// a file). Call with the GL context current when the sprite stops being
// shown.
void releaseDrawing(Sprite& sprite);

// True when the calling thread has a current GL context.
bool hasCurrentContext();

// The smallest power of two that is not smaller than min(dim,
// GL_MAX_TEXTURE_SIZE); 1 for anything up to 1. Queries the limit on every
// call, so a context must be current.
int _bestsize(int64_t dim);

}  // namespace qorl
