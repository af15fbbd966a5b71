/*
 * Drives ImageMagick and Pillow as outside programs, so that pictures can be written and decoded
 * by code other than the readers under test. Each call builds a shell command and exchanges raw
 * pixels with the tool through files in its own TempFolder. Success needs an exit status of 0, and
 * the read functions also check that the byte count matches the picture's size. Callers can ask
 * HaveImageMagick or HavePillow first, as a missing tool otherwise looks like any other failure.
 */
#include "tests/image/independent_tools.h"

#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <fstream>

namespace {

constexpr char PYTHON[] = "/usr/bin/python3";

// Output of the tool is thrown away, so the exit status is the only sign of what went wrong.
bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The quotes serve both the shell and the Python scripts. Nothing is escaped, so the text must not
// contain a single quote.
std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

std::string Size(const RawPicture& picture)
{
    return std::to_string(picture.width) + "x" + std::to_string(picture.height);
}

} // namespace

bool HaveImageMagick()
{
    // A static local, so the tool is started once per process and later calls reuse the answer.
    static const bool found = Run("convert -version");
    return found;
}

bool HavePillow()
{
    static const bool found = Run(std::string(PYTHON) + " -c 'import PIL.Image'");
    return found;
}

RawPicture PatternPicture(uint32_t width, uint32_t height, bool withAlpha)
{
    RawPicture picture{width, height, {}};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Values wrap at 256. Pixel (1, 2) gets red 37 + 22 = 59 and, with alpha, 255 - 3 * 9
            // = 228.
            picture.rgba.push_back(static_cast<uint8_t>(x * 37 + y * 11));
            picture.rgba.push_back(static_cast<uint8_t>((x * 5) ^ (y * 23)));
            picture.rgba.push_back(static_cast<uint8_t>(x * y + 64));
            picture.rgba.push_back(withAlpha ? static_cast<uint8_t>(255 - (x + y) * 9) : 255);
        }
    }
    return picture;
}

bool MagickWrite(const RawPicture& picture, const std::string& options, const std::string& output)
{
    TempFolder folder;
    std::string raw = folder / "in.rgba";
    WriteFile(raw, picture.rgba);
    return Run("convert -size " + Size(picture) + " -depth 8 rgba:" + Quoted(raw) + " " + options + " " +
               Quoted(output));
}

bool MagickRead(const std::string& path, uint32_t width, uint32_t height, RawPicture& picture,
                const std::string& options)
{
    TempFolder folder;
    std::string raw = folder / "out.rgba";
    std::string applied = options.empty() ? "" : " " + options;
    if (!Run("convert " + Quoted(path) + applied + " -depth 8 rgba:" + Quoted(raw)))
        return false;
    // Raw output carries no dimensions, so the caller's are taken on trust and the length check
    // catches a different pixel count.
    picture = {width, height, ReadBytes(raw)};
    return picture.rgba.size() == size_t{width} * height * 4;
}

bool PillowWrite(const RawPicture& picture, const std::string& mode, const std::string& arguments,
                 const std::string& output)
{
    TempFolder folder;
    std::string raw = folder / "in.rgba";
    WriteFile(raw, picture.rgba);
    // The script is passed to the shell in double quotes, so strings inside it, including those in
    // arguments, must use single quotes.
    std::string script = "import PIL.Image as I; d = open(" + Quoted(raw) + ", 'rb').read(); "
                         "p = I.frombytes('RGBA', (" + std::to_string(picture.width) + ", " +
                         std::to_string(picture.height) + "), d); p = p.convert('" + mode + "'); p.save(" +
                         Quoted(output) + (arguments.empty() ? "" : ", " + arguments) + ")";
    return Run(std::string(PYTHON) + " -c \"" + script + "\"");
}

bool PillowRead(const std::string& path, RawPicture& picture, bool indices)
{
    TempFolder folder;
    std::string raw = folder / "out.raw";
    std::string size = folder / "size.txt";
    // Pillow keeps 16-bit grey as 32-bit integers, which converting clips at 255: their high
    // byte is the 8-bit grey.
    std::string converted =
        indices ? "p" : "(p.point(lambda v: v * (1 / 256)) if p.mode.startswith('I') else p).convert('RGBA')";
    // The dimensions go to a second file because the raw bytes do not hold them. They are read
    // back first, as the length check depends on them.
    std::string script = "import PIL.Image as I; p = I.open(" + Quoted(path) + "); open(" + Quoted(raw) +
                         ", 'wb').write(" + converted + ".tobytes()); open(" + Quoted(size) +
                         ", 'w').write('%d %d' % p.size)";
    if (!Run(std::string(PYTHON) + " -c \"" + script + "\""))
        return false;
    std::ifstream sizes(size);
    sizes >> picture.width >> picture.height;
    picture.rgba = ReadBytes(raw);
    return picture.rgba.size() == size_t{picture.width} * picture.height * (indices ? 1 : 4);
}

std::vector<uint8_t> ArgbToRgba(const uint8_t* argb, size_t pixelCount)
{
    std::vector<uint8_t> rgba(pixelCount * 4);
    for (size_t i = 0; i < pixelCount; ++i) {
        // The words lie in memory as B, G, R, A, so bytes 0 and 2 change places while green and
        // alpha stay.
        rgba[i * 4] = argb[i * 4 + 2];
        rgba[i * 4 + 1] = argb[i * 4 + 1];
        rgba[i * 4 + 2] = argb[i * 4];
        rgba[i * 4 + 3] = argb[i * 4 + 3];
    }
    return rgba;
}
