/*
 * Connects libpng to File: a short read becomes a libpng error, and ErrorJump turns an error into
 * a return to the setjmp.
 */
#include "image/PngGlue.h"

#include "foundation/File.h"
#include "image/StreamHelpers.h"

namespace PngGlue {

void ReadFromFile(png_structp png, png_bytep data, size_t length) {
    File* stream = static_cast<File*>(png_get_io_ptr(png));
    if (!stream || ReadFully(stream, data, length) != length) png_error(png, "Read Error");
}

void ErrorJump(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void IgnoreWarning(png_structp, png_const_charp) {}

}  // namespace PngGlue
