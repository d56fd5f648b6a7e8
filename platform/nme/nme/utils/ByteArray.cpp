/*
 * Reads and writes bytes at a moving position and turns any bytes into valid UTF-8 text. Reads
 * clamp to the bytes left and advance the position. Writes overwrite from the position, or from
 * the end when the position lies past it, and grow the buffer as needed. toValidUtf8 is the shared
 * decoder behind readUTFBytes and toString.
 */
#include "nme/utils/ByteArray.h"

#include "nme/io/InputFile.h"

namespace nme::utils {

// Code that works by name sees three properties, three methods, readFile as a static and a
// constructor with no arguments.
BRIM_REFLECT(ByteArray, "nme.utils.ByteArray") {
    r.property("length", &ByteArray::get_length)
        .property("position", &ByteArray::get_position, &ByteArray::set_position)
        .property("bytesAvailable", &ByteArray::get_bytesAvailable)
        .method("readUTFBytes", &ByteArray::readUTFBytes)
        .method("readUnsignedByte", &ByteArray::readUnsignedByte)
        .method("writeUTFBytes", &ByteArray::writeUTFBytes)
        .staticMethod("readFile", &ByteArray::readFile)
        .constructor<>();
}

rt::Ref<ByteArray> ByteArray::readFile(const std::string& path) {
    io::InputFile file;
    std::vector<std::uint8_t> bytes;
    std::string error;
    // Any failure to open or read gives null; the error text is dropped.
    if (!file.open(path, error) || !file.readAll(bytes, error)) return nullptr;
    return rt::make<ByteArray>(std::move(bytes));
}

std::string ByteArray::readUTFBytes(int length) {
    // A negative length reads nothing; length 10 with 4 bytes available reads 4 and moves the
    // position by 4.
    int n = std::min(std::max(length, 0), get_bytesAvailable());
    std::string s = toValidUtf8(_bytes.data() + _position, std::size_t(n));
    _position += n;
    return s;
}

int ByteArray::readUnsignedByte() { return _position < get_length() ? _bytes[_position++] : 0; }

void ByteArray::writeUTFBytes(const std::string& text) {
    // A position past the end writes at the end, so no gap is left: position 9 on 5 bytes, writing
    // "ab", gives 7 bytes and position 7.
    std::size_t at = std::size_t(std::min(_position, get_length()));
    if (at + text.size() > _bytes.size()) _bytes.resize(at + text.size());
    std::copy(text.begin(), text.end(), _bytes.begin() + std::ptrdiff_t(at));
    _position = int(at + text.size());
}

std::string ByteArray::toString() const { return toValidUtf8(_bytes.data(), _bytes.size()); }

std::string ByteArray::toValidUtf8(const std::uint8_t* d, std::size_t n) {
    std::string out;
    toValidUtf8(d, n, out);
    return out;
}

void ByteArray::toValidUtf8(const std::uint8_t* d, std::size_t n, std::string& out) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    out.clear();
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        std::uint8_t c = d[i];
        if (c < 0x80) {
            out.push_back(char(c));
            ++i;
            continue;
        }
        int need;
        // The lead byte narrows only the first continuation byte: 0xE0 needs at least 0xA0 (no
        // overlong forms), 0xF0 at least 0x90, and 0xF4 at most 0x8F (nothing past U+10FFFF).
        std::uint8_t lo = 0x80, hi = 0xBF;  // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) need = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            // Bytes 0x80–0xC1 and 0xF5–0xFF never start a sequence and become one U+FFFD each.
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            // Running out of bytes counts as a break.
            std::uint8_t b = j < n ? d[j] : 0;
            std::uint8_t l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
            if (j >= n || b < l || b > h) {
                ok = false;
                break;
            }
        }
        if (ok) out.append(reinterpret_cast<const char*>(d + i), std::size_t(need + 1));
        else out += kReplacement;
        // Bytes E2 82 41 give one U+FFFD for E2 82, then 'A' is read again as a start byte.
        i = j;  // a broken sequence is replaced once, up to the byte that broke it
    }
}

}  // namespace nme::utils
