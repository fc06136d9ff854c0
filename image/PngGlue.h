#pragma once
// The program's callbacks for libpng, shared by the photo reader and the
// theme's image loader: reading from our streams, errors carried back by a
// long jump to the caller's png_jmpbuf, and warnings that nobody shows.

#include <png.h>

class File;

namespace PngGlue {

// Reads exactly `length` bytes from the File* set with png_set_read_fn, else
// raises a libpng error.
void ReadFromFile(png_structp png, png_bytep data, size_t length);
// Jumps back to png_jmpbuf; never returns.
void ErrorJump(png_structp png, png_const_charp message);
// libpng prints warnings to stderr without one.
void IgnoreWarning(png_structp png, png_const_charp message);

}  // namespace PngGlue
