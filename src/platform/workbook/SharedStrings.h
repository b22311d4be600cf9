#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace terravol {

// The workbook's table of texts that cells refer to by index. Items read from a file keep their markup
// (rich text runs, phonetic hints); a new text is stored once however many cells carry it.
class SharedStrings
{
public:
    bool load(const std::string &xml, std::string &error);
    std::uint32_t add(std::string_view utf8);
    std::string xml() const;

private:
    std::vector<std::string> m_items; // inner markup of each <si>
    std::unordered_map<std::string, std::uint32_t> m_plainIndex;
};

} // namespace terravol
