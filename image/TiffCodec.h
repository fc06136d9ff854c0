#pragma once
// TIFF photos through libtiff, opened on the program's own stream. Colour
// photos go through libtiff's RGBA reader; grey, palette and the other kinds
// are converted here, and the file's Orientation is applied to them.

#include <windows.h>

class Dib;
class File;
struct tiff;

// libtiff over a stream that stays the caller's; null when it is no TIFF.
tiff* TiffOpenStream(File* stream, const char* mode);
tiff* TiffClientOpenStream(File* stream, const char* name, const char* mode);

namespace TiffCodec {

// The first image of the file; 1/0.
int Decode(File* stream, Dib& image);

// Copies `bytes` of each of `rows` rows, moving on by the two skips.
void CopyRows(BYTE* destination, const BYTE* source, unsigned rows, size_t bytes, size_t destinationSkip,
              size_t sourceSkip);

// One byte per sample: samples of up to 8 bits keep their value, wider ones
// their 8 most significant bits (16-, 24- and 32-bit samples arrive from
// libtiff in the machine's byte order, others packed from the top bit on).
void UnpackSamples(BYTE* destination, const BYTE* source, unsigned count, int bits);

// Indexes of a palette of more than 256 entries become blue, green, red.
void ExpandPaletteBits(BYTE* destination, const BYTE* source, unsigned count, int bits, const RGBQUAD* palette);

}  // namespace TiffCodec
