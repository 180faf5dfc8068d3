// Textures and drawing of a sprite (Sprite::initDrawing, Sprite::draw and
// Sprite::releaseDrawing are defined with this file). OpenGL only: every
// call needs a current context whose state the scene set-up made (scene.h).
//
// Texture set-up uploads what texturePixels (texture_pixels.h, no GL) makes
// of each image, with GL_MAX_TEXTURE_SIZE as the largest texture.
//
// Errors: a texture, animation or frame index outside its list throws
// std::out_of_range before any GL call for that subframe (the subframes
// before it stay drawn); a malformed image or record throws SpriteError or
// DecodeError naming the texture index or the field.
#pragma once

#include <cstdint>
#include <optional>

#include "sprite/scene.h"

namespace qorl {

class Sprite;

// The smallest power of two that is not smaller than min(dim,
// GL_MAX_TEXTURE_SIZE); 1 for anything up to 1. Queries the limit on every
// call, so a context must be current.
int _bestsize(int64_t dim);

// The rectangle that the quads of frame `nframe` of animation `nanim` cover
// where draw() places them (transparent texels included); none when the
// frame draws nothing. Needs the texture sizes of initDrawing(), but no GL
// call is made. Throws as draw() does.
std::optional<SceneRect> frameBounds(const Sprite& sprite, int64_t nanim, int64_t nframe);

}  // namespace qorl
