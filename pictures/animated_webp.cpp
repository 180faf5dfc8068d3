/*
 * Encodes RGBA pictures into a looping animated WebP, and decodes WebP files back into full-canvas
 * frames with durations, through libwebp's animation API. Pictures here are stored bottom row
 * first, so rows are flipped both ways. RAII wrappers free libwebp objects when an error is
 * thrown. On decoding, the demuxer reads sizes first, so limits are checked before the decoder
 * allocates a canvas.
 */
#include "pictures/animated_webp.h"

#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "pictures/animation_frames.h"

namespace qorl::pictures {

namespace {

struct EncoderDeleter {
  void operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }
};
struct DecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// A WebPPicture that frees its own pixels.
struct OwnedPicture {
  WebPPicture picture;
  // WebPPictureInit must precede any other use of the struct, and WebPPictureFree releases what
  // WebPPictureImportRGBA allocated; copying is deleted so those pixels are freed once.
  OwnedPicture() { WebPPictureInit(&picture); }
  ~OwnedPicture() { WebPPictureFree(&picture); }
  OwnedPicture(const OwnedPicture&) = delete;
  OwnedPicture& operator=(const OwnedPicture&) = delete;
};

// Top row first, as WebP stores rows.
std::string topFirst(const Picture& picture) {
  const size_t stride = size_t(picture.width) * 4;
  std::string rows(picture.rgba.size(), '\0');
  // Output row y is input row height-1-y: for a height of 3, output rows 0, 1, 2 come from input
  // rows 2, 1, 0.
  for (size_t y = 0; y < size_t(picture.height); ++y)
    std::memcpy(rows.data() + y * stride, picture.rgba.data() + (size_t(picture.height) - 1 - y) * stride,
                stride);
  return rows;
}

}  // namespace

bool isWebp(std::string_view bytes) {
  return bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP";
}

std::string encodeAnimatedWebp(const std::vector<Picture>& frames, const std::vector<int>& durationsMs,
                               const WebpOptions& options) {
  checkAnimationFrames(frames, durationsMs, "an animated WebP", 1, 65535);
  const int width = frames[0].width, height = frames[0].height;
  if (width > kMaxWebpSide || height > kMaxWebpSide) {
    throw PictureError("a WebP picture is at most " + std::to_string(kMaxWebpSide) + " pixels a side, not " +
                       std::to_string(width) + "x" + std::to_string(height));
  }
  // Testing the negated range also rejects NaN, which fails both comparisons.
  if (options.quality && !(*options.quality >= 0 && *options.quality <= 100))
    throw PictureError("the WebP quality must be from 0 to 100, not " + std::to_string(*options.quality));

  WebPAnimEncoderOptions encoderOptions;
  if (!WebPAnimEncoderOptionsInit(&encoderOptions)) throw PictureError("libwebp does not match its headers");
  encoderOptions.anim_params.loop_count = 0;  // forever
  // With allow_mixed off, every frame follows config.lossless below instead of the encoder
  // choosing per frame.
  encoderOptions.allow_mixed = 0;
  std::unique_ptr<WebPAnimEncoder, EncoderDeleter> encoder(
      WebPAnimEncoderNew(width, height, &encoderOptions));
  if (!encoder) throw PictureError("out of memory for the WebP encoder");

  WebPConfig config;
  if (!WebPConfigInit(&config)) throw PictureError("libwebp does not match its headers");
  // With no quality the file is lossless, and the 75 is then only the compression effort that
  // libwebp reads in that mode.
  config.lossless = options.quality ? 0 : 1;
  config.quality = options.quality ? *options.quality : 75;
  config.exact = 1;  // colour under transparent pixels stays as drawn
  if (!WebPValidateConfig(&config)) throw PictureError("the WebP settings are not valid");

  // libwebp takes each frame's start time, so the timestamps add up: durations 100 and 250 give
  // starts 0 and 100, and the closing call at 350 ends the last frame.
  int timestamp = 0;
  for (size_t k = 0; k < frames.size(); ++k) {
    OwnedPicture picture;
    picture.picture.use_argb = 1;
    picture.picture.width = width;
    picture.picture.height = height;
    const std::string rows = topFirst(frames[k]);
    if (!WebPPictureImportRGBA(&picture.picture, reinterpret_cast<const uint8_t*>(rows.data()), width * 4))
      throw PictureError("out of memory for a WebP frame");
    if (!WebPAnimEncoderAdd(encoder.get(), &picture.picture, timestamp, &config))
      throw PictureError(std::string("cannot encode WebP frame ") + std::to_string(k + 1) + ": " +
                         WebPAnimEncoderGetError(encoder.get()));
    timestamp += durationsMs[k];
  }
  // The null frame at the final timestamp closes the animation and gives the last frame its
  // duration.
  if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr))
    throw PictureError(std::string("cannot finish the WebP animation: ") +
                       WebPAnimEncoderGetError(encoder.get()));
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder.get(), &data))
    throw PictureError(std::string("cannot assemble the WebP file: ") +
                       WebPAnimEncoderGetError(encoder.get()));
  std::string bytes(reinterpret_cast<const char*>(data.bytes), data.size);
  WebPDataClear(&data);
  return bytes;
}

std::vector<TimedPicture> decodeWebpFrames(std::string_view bytes, const std::string& name,
                                           uint64_t maxPixels) {
  const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  // The container alone first: its chunks (sizes checked against the data),
  // the canvas size and the frame count, before the decoder makes a canvas.
  uint64_t canvasWidth = 0, canvasHeight = 0, frameCount = 0;
  if (WebPDemuxer* demuxer = WebPDemux(&data)) {
    canvasWidth = WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_WIDTH);
    canvasHeight = WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_HEIGHT);
    frameCount = WebPDemuxGetI(demuxer, WEBP_FF_FRAME_COUNT);
    WebPDemuxDelete(demuxer);
  } else {
    throw PictureError(name + ": not a WebP picture that can be read (or a damaged one)");
  }
  if (frameCount < 1) throw PictureError(name + ": a WebP picture without frames");
  // Each frame is a whole canvas, so the pixel budget is split by frame count: 1,000,000 over 4
  // frames allows 250,000 per canvas. frameCount is at least 1 here.
  checkDeclaredSize(name, canvasWidth, canvasHeight, maxPixels / frameCount);

  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) throw PictureError("libwebp does not match its headers");
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  // The decoder reads the container's chunks (sizes checked against the
  // data) and the canvas size, but decodes nothing yet.
  std::unique_ptr<WebPAnimDecoder, DecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder) throw PictureError(name + ": not a WebP picture that can be read (or a damaged one)");
  WebPAnimInfo info;
  // The decoder must agree with the demuxer, or the limits just checked would not cover what gets
  // decoded.
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width != canvasWidth ||
      info.canvas_height != canvasHeight || info.frame_count != frameCount)
    throw PictureError(name + ": the WebP decoder and container disagree: a damaged file");

  std::vector<TimedPicture> frames;
  int previous = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    // pixels points into the decoder's own canvas, which the next call overwrites, so it is copied
    // into the frame first.
    if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp) || !pixels)
      throw PictureError(name + ": WebP frame " + std::to_string(frames.size() + 1) + " is damaged");
    if (frames.size() >= frameCount) throw PictureError(name + ": more WebP frames than the file declares");
    TimedPicture frame;
    frame.picture.width = int(info.canvas_width);
    frame.picture.height = int(info.canvas_height);
    const size_t stride = size_t(info.canvas_width) * 4;
    frame.picture.rgba.resize(stride * info.canvas_height);
    for (size_t y = 0; y < info.canvas_height; ++y)  // bottom row first in a picture
      std::memcpy(frame.picture.rgba.data() + (info.canvas_height - 1 - y) * stride, pixels + y * stride,
                  stride);
    // Each duration is this timestamp minus the previous one, starting from 0: timestamps 100,
    // 100, 350 give 100, then 0, then 250.
    const int64_t duration = int64_t(timestamp) - previous;
    previous = timestamp;
    // Zero or negative differences become 100 ms and long ones are capped at 65535, so every
    // duration is from 1 to 65535.
    frame.durationMs = duration <= 0 ? 100 : std::min<int64_t>(duration, 65535);
    frames.push_back(std::move(frame));
  }
  if (frames.empty()) throw PictureError(name + ": a WebP picture without frames");
  return frames;
}

}  // namespace qorl::pictures
