#pragma once
// Windows bitmap files and packed DIBs, read without any library.

#include <windows.h>

class Dib;
class File;

namespace BmpCodec {

// Reads a bitmap from the stream's current position into the image; 1/0.
int Decode(File* stream, Dib& image);

// Reads any header version into a BITMAPINFOHEADER (a core header widened)
// and leaves the stream where the colour table or the masks begin.
int ReadInfoHeader(File* stream, BITMAPINFOHEADER* header);

// Turns rows of 16- or 32-bit pixels into the image's 24-bit rows. For 16 bits
// the source may be the image's own rows area: rows are converted from the
// last to the first, pixels from the last to the first.
void DecodeBitFields(Dib& image, const BYTE* source, DWORD redMask, DWORD greenMask, DWORD blueMask, int bits);

}  // namespace BmpCodec
