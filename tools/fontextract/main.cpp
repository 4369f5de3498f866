// fontextract IN.ttc INDEX OUT.ttf — writes one face of a TrueType collection as a plain
// TrueType font, for the font folder whose files must each be a single .ttf.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Font files store numbers with the high byte first, whatever the machine's own order. Nothing is
// checked here: the caller must know that four bytes exist at the position.
uint32_t get32(const Bytes& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}
uint16_t get16(const Bytes& b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }
// Overwrites four bytes that already exist, high byte first, and never grows the buffer:
// 0x00010203 becomes 00 01 02 03.
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Adds the range up as four-byte words, wrapping at 32 bits. A last partial word is filled with
// zeros on the right, so a length of 6 reads its second word as b4 b5 00 00.
uint32_t checksum(const Bytes& b, size_t from, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < length ? b[from + i + k] : 0);
        sum += word;
    }
    return sum;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "fontextract: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return fail("usage: fontextract IN.ttc INDEX OUT.ttf");
    std::ifstream in(argv[1], std::ios::binary);
    Bytes src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && !in)
        return fail(std::string("cannot read ") + argv[1]);
    const unsigned long index = std::stoul(argv[2]);

    // The size is tested first, so the reads at 0 and 8 stay inside the buffer.
    if (src.size() < 12 || get32(src, 0) != 0x74746366) // 'ttcf'
        return fail(std::string(argv[1]) + " is not a font collection");
    const uint32_t faces = get32(src, 8);
    // The count is widened to size_t before multiplying, so a huge face count cannot wrap round
    // and pass the size test.
    if (index >= faces || src.size() < 12 + 4 * size_t{faces})
        return fail("no face " + std::to_string(index) + " in " + argv[1]);
    const size_t face = get32(src, 12 + 4 * index);
    if (face + 12 > src.size())
        return fail("broken collection header");
    const uint16_t tables = get16(src, face + 4);
    // A face starts with 12 bytes, followed by 16 for each table: tag, checksum, offset and
    // length.
    const size_t dirEnd = face + 12 + 16 * size_t{tables};
    if (dirEnd > src.size())
        return fail("broken table directory");

    // The face's offset table and directory, then each table, four-byte aligned.
    Bytes out(src.begin() + static_cast<long>(face), src.begin() + static_cast<long>(dirEnd));
    size_t headAt = 0;
    for (uint16_t t = 0; t < tables; ++t) {
        const size_t entry = face + 12 + 16 * size_t{t};
        const uint32_t tag = get32(src, entry), offset = get32(src, entry + 8), length = get32(src, entry + 12);
        // Table offsets count from the start of the collection, not from the face. The sum is made
        // in size_t so that it cannot wrap at 32 bits on a 64-bit build.
        if (size_t{offset} + length > src.size())
            return fail("table outside the file");
        // Padding comes before the offset is recorded, so the directory points at the table and
        // not at its padding. With three tables the directory ends at 60; a first table of 5 bytes
        // ends at 65, and the next starts at 68.
        while (out.size() % 4)
            out.push_back(0);
        put32(out, 12 + 16 * size_t{t} + 8, static_cast<uint32_t>(out.size()));
        if (tag == 0x68656164) // 'head'
            headAt = out.size();
        out.insert(out.end(), src.begin() + offset, src.begin() + offset + length);
    }
    while (out.size() % 4)
        out.push_back(0);
    // The whole-font checksum lives in 'head' and covers the new layout.
    if (headAt && headAt + 12 <= out.size()) {
        // The field is itself part of the sum, so it must be zero while the sum is taken. The
        // value then written makes the words of the whole file add up to the constant, with
        // unsigned wrapping.
        put32(out, headAt + 8, 0);
        put32(out, headAt + 8, 0xB1B0AFBAu - checksum(out, 0, out.size()));
    }

    std::ofstream os(argv[3], std::ios::binary | std::ios::trunc);
    os.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!os)
        return fail(std::string("cannot write ") + argv[3]);
    return 0;
}
