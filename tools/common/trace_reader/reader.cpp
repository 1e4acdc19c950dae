#include "reader.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zelmic::trace_reader {

namespace {

constexpr std::size_t chunk_size = 1 << 16;

constexpr const char *read_error = "a read error ended the input";

} // namespace

Reader::Reader(Assembler::Sink sink)
    : assembler_(std::move(sink)), splitter_([this](const RawLine &line) { assembler_.line(line); })
{
}

void Reader::feed(const char *data, std::size_t length) { splitter_.feed(data, length); }

void Reader::finish()
{
    splitter_.finish();
    assembler_.finish();
}

void Reader::idle()
{
    // A line still being written is not the end of anything.
    if (!splitter_.holding())
        assembler_.idle();
}

void read_stream(std::istream &in, const Assembler::Sink &sink)
{
    Reader reader(sink);
    std::vector<char> chunk(chunk_size);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        reader.feed(chunk.data(), static_cast<std::size_t>(got));
    }
    if (in.bad())
        throw std::runtime_error(read_error);
    reader.finish();
}

void follow_file(const std::string &path, const Assembler::Sink &sink, FollowHooks hooks)
{
    if (!hooks.wait)
        hooks.wait = [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); };
    if (!hooks.stop)
        hooks.stop = [] { return false; };
    const std::filesystem::path file = std::filesystem::u8path(path);
    auto reader = std::make_unique<Reader>(sink);
    std::vector<char> chunk(chunk_size);
    std::uint64_t position = 0;
    auto start_afresh = [&] {
        reader->finish();
        Entry restart;
        restart.kind = Entry::Kind::restart;
        sink(restart);
        reader = std::make_unique<Reader>(sink);
        position = 0;
    };
    while (!hooks.stop()) {
        bool grew = false;
        std::ifstream in(file, std::ios::binary);
        // Logging started again: the library deleted the file, and may have
        // begun it anew already.
        if (!in && position > 0)
            start_afresh();
        if (in) {
            in.seekg(0, std::ios::end);
            const auto size = static_cast<std::uint64_t>(in.tellg());
            if (size < position)
                start_afresh();
            in.seekg(static_cast<std::streamoff>(position));
            while (in) {
                in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                const std::streamsize got = in.gcount();
                if (got <= 0)
                    break;
                reader->feed(chunk.data(), static_cast<std::size_t>(got));
                position += static_cast<std::uint64_t>(got);
                grew = true;
            }
            if (in.bad())
                throw std::runtime_error(read_error);
        }
        in.close();
        if (!grew) {
            reader->idle();
            hooks.wait();
        }
    }
    reader->finish();
}

} // namespace zelmic::trace_reader
