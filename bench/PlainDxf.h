#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace terravol {
class DrawingDocument;
class Entity;
} // namespace terravol

// The strongest yardstick for writing a drawing: a plain writer of the same entities with the same properties,
// handles and subclass markers as ours, each line made in place in a 64 kB buffer (numbers by std::to_chars)
// that goes to the file whenever it fills.
namespace terravol::bench {

class PlainDxfWriter
{
public:
    explicit PlainDxfWriter(const std::string &path);
    ~PlainDxfWriter();
    PlainDxfWriter(const PlainDxfWriter &) = delete;
    PlainDxfWriter &operator=(const PlainDxfWriter &) = delete;

    // Bytes as they are: the parts of a file a caller already has around the entities.
    void bytes(std::string_view bytes);
    void tag(int code, std::string_view value);
    // The model space's entities, handles counted from `firstHandle`, each owned by `owner`.
    void modelSpace(const DrawingDocument &document, unsigned firstHandle, unsigned owner);

private:
    // Room for `size` bytes at the end of the buffer, which goes to the file first when it has less.
    char *room(std::size_t size);
    // The group code's line, right-aligned in three places, at `at`; answers where it ends.
    static char *code(char *at, int code);
    void flush();
    template<typename Number> void number(int code, Number value);
    void handle(int code, unsigned value);
    // A value is one line: line breaks inside a text become spaces.
    void text(int code, std::string_view utf8);
    void entity(const Entity &entity, unsigned handle, unsigned owner);

    std::FILE *m_file;
    char m_buffer[64 * 1024];
    std::size_t m_used = 0;
    // The names as the entities refer to them, in UTF-8 once.
    std::vector<std::string> m_linetypes;
    std::vector<std::string> m_styles;
};

} // namespace terravol::bench
