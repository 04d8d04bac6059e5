// wifisite-encode: rewrites the Wi-Fi site-survey list that the site-survey
// component leaves in /tmp, with the second field of each record in base64,
// for the components that read "/tmp/wifi_site".

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base64encode.h"

namespace {

constexpr char k_input_path[] = "/tmp/wifi_site_not_encode";
constexpr char k_output_path[] = "/tmp/wifi_site";
constexpr char k_separator = '$';
// Records are read with one line buffer of this size: a line, or the next
// 1023 bytes of a longer one, whose rest goes on in the next record.
constexpr size_t k_line_buffer = 1024;

constexpr char k_input_fail[] = "open wifi_site_not_encode fail";
constexpr char k_output_open_fail[] = "open wifi_site fail";
constexpr char k_output_write_fail[] = "write wifi_site fail";
constexpr char k_encode_fail[] = "encode wifi_site fail: out of memory";

// Exit statuses: the list was rewritten (or there was no list to rewrite),
// or "/tmp/wifi_site" could not be made whole.
constexpr int k_exit_ok = 0;
constexpr int k_exit_output_fail = 1;

// A stdio stream, closed when its owner goes out of scope; close() for the
// output, whose close is part of the result (a full /tmp).
class Stream {
  public:
    explicit Stream(FILE* f) : f_(f) {}
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { close(); }
    bool ok() const { return f_ != nullptr; }
    FILE* get() const { return f_; }
    int close() {
        const int rc = f_ != nullptr ? std::fclose(f_) : 0;
        f_ = nullptr;
        return rc;
    }

  private:
    FILE* f_;
};

// An encoded field, freed when its owner goes out of scope.
class Encoded {
  public:
    explicit Encoded(char* text) : text_(text) {}
    Encoded(const Encoded&) = delete;
    Encoded& operator=(const Encoded&) = delete;
    ~Encoded() { std::free(text_); }
    const char* get() const { return text_; }

  private:
    char* text_;
};

void message(const char* text) {
    std::puts(text);
}

// The next record of the list into buf: the bytes up to and including the
// next newline, at most buf's size less one. Bytes are counted, not scanned
// for a terminator, so a zero byte in the list is kept like any other.
// Returns its length, 0 at the end of the list or on a read error.
size_t read_record(FILE* in, char (&buf)[k_line_buffer]) {
    size_t len = 0;
    while (len < sizeof buf - 1) {
        const int c = getc_unlocked(in);
        if (c == EOF) {
            break;
        }
        buf[len++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    return len;
}

// The next field of a record from pos on: a maximal run of bytes other than
// the separator. Runs of separators count as one, and separators at either
// end delimit nothing. Empty when no field is left.
std::string_view next_field(std::string_view record, size_t& pos) {
    const size_t start = record.find_first_not_of(k_separator, pos);
    if (start == std::string_view::npos) {
        pos = record.size();
        return {};
    }
    pos = record.find(k_separator, start);
    if (pos == std::string_view::npos) {
        pos = record.size();
    }
    // Not substr(): its range check would bring in the C++ runtime's
    // exception code, which the device does not carry.
    return std::string_view(record.data() + start, pos - start);
}

void put(FILE* out, std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
}

// Writes one record's fields, the second one encoded and followed by a
// separator of its own, one separator between fields. The record's newline
// belongs to its last field: copied with it, or encoded when that is the
// second field. Nothing of the record is written when the encoding fails.
int write_record(FILE* out, std::string_view record) {
    size_t pos = 0;
    const std::string_view first = next_field(record, pos);
    if (first.empty()) {
        return 0;
    }
    const std::string_view second = next_field(record, pos);
    if (second.empty()) {
        put(out, first);
        return 0;
    }
    // A field is at most a record's 1023 bytes.
    uint32_t len = static_cast<uint32_t>(second.size());
    const Encoded encoded(base64encode(reinterpret_cast<const uint8_t*>(second.data()), &len));
    if (encoded.get() == nullptr) {
        message(k_encode_fail);
        return -1;
    }
    put(out, first);
    std::putc(k_separator, out);
    put(out, std::string_view(encoded.get(), len));
    std::putc(k_separator, out);
    for (std::string_view field = next_field(record, pos); !field.empty();
         field = next_field(record, pos)) {
        std::putc(k_separator, out);
        put(out, field);
    }
    return 0;
}

}  // namespace

int main() {
    Stream in(std::fopen(k_input_path, "r"));
    // Emptied first, whatever the input: a missing list leaves an empty one.
    Stream out(std::fopen(k_output_path, "w"));
    if (!in.ok()) {
        message(k_input_fail);
    }
    if (!out.ok()) {
        message(k_output_open_fail);
        return k_exit_output_fail;
    }
    if (!in.ok()) {
        return k_exit_ok;
    }

    char line[k_line_buffer];
    int status = k_exit_ok;
    for (size_t len = read_record(in.get(), line); len != 0; len = read_record(in.get(), line)) {
        if (write_record(out.get(), std::string_view(line, len)) < 0) {
            // The records before are whole; the list stops there.
            status = k_exit_output_fail;
            break;
        }
    }
    // An input that opens but cannot be read (a directory) is an unreadable
    // list, like a missing one.
    if (status == k_exit_ok && std::ferror(in.get()) != 0) {
        message(k_input_fail);
    }
    if (std::ferror(out.get()) != 0 || out.close() != 0) {
        message(k_output_write_fail);
        return k_exit_output_fail;
    }
    return status;
}
