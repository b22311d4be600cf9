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
// handles and subclass markers as ours, numbers by std::to_chars into a line, each line through a 64 kB stdio
// buffer (unlocked, as one thread writes).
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
    template<typename Number> void number(int code, Number value);
    void handle(int code, unsigned value);
    // A value is one line: line breaks inside a text become spaces.
    void text(int code, std::string_view utf8);
    void entity(const Entity &entity, unsigned handle, unsigned owner);

    std::FILE *m_file;
    char m_buffer[64 * 1024];
    // The names as the entities refer to them, in UTF-8 once.
    std::vector<std::string> m_linetypes;
    std::vector<std::string> m_styles;
};

} // namespace terravol::bench
