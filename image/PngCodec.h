#pragma once
// PNG photos through libpng: every colour type and depth, interlaced or not,
// reduced to the image's 1, 4, 8 or 24 bits with alpha in its alpha plane.

class Dib;
class File;

namespace PngCodec {

// 1/0; a truncated or damaged file is refused.
int Decode(File* stream, Dib& image);

// Widens one stored row of 2-bit pixels into 4-bit pixels in place.
void Expand2To4Bit(unsigned char* row, const Dib& image);

}  // namespace PngCodec
