#pragma once
// JPEG photos through libjpeg: reading into a Dib and writing baseline JFIF,
// the form every photo is stored in.

class Dib;
class File;

namespace JpegCodec {

// 1/0. A file cut short still decodes, the missing part filled by libjpeg.
int Decode(File* stream, Dib& image);

// Baseline JFIF, 4:2:0, density in dots per inch; 1/0. Palette images are
// written through their palette (grey palettes as one component).
int Encode(File* stream, const Dib& image, int quality);

}  // namespace JpegCodec
