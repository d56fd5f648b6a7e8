#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rt/Reflect.h"

namespace nme::utils {

// Bytes with a read position.
class ByteArray : public rt::Object {
    BRIM_CLASS(ByteArray, rt::Object)
public:
    ByteArray() = default;
    explicit ByteArray(std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {}

    // The whole file; null when it is missing, cannot be read or is not a regular file.
    static rt::Ref<ByteArray> readFile(const std::string& path);

    int get_length() const { return int(_bytes.size()); }
    int get_position() const { return _position; }
    void set_position(int p) { _position = p < 0 ? 0 : p; }
    int get_bytesAvailable() const { return _position < get_length() ? get_length() - _position : 0; }

    // `length` bytes from the position (fewer at the end) as text; byte sequences that are not
    // UTF-8 become U+FFFD. The position moves past them.
    std::string readUTFBytes(int length);
    // 0 at the end.
    int readUnsignedByte();
    void writeUTFBytes(const std::string& text);

    const std::vector<std::uint8_t>& bytes() const { return _bytes; }
    std::string toString() const override;

    // Valid UTF-8 for any bytes: each maximal ill-formed sequence becomes one U+FFFD.
    static std::string toValidUtf8(const std::uint8_t* data, std::size_t size);
    // The same into `out`, which keeps its capacity.
    static void toValidUtf8(const std::uint8_t* data, std::size_t size, std::string& out);

private:
    std::vector<std::uint8_t> _bytes;
    int _position = 0;
};

}  // namespace nme::utils
