/*
 * Opens a spreadsheet template as a zip archive, lets sheets be found, inserted, hidden and
 * activated, and saves the result as a workbook. Loading reads the parts into memory, then parses
 * the structure, the shared texts and the sheets in that order, since each step uses what the one
 * before found. Edits go to the parsed documents and sheets, not to the raw parts. Saving
 * serialises these, passes the other parts through unchanged and renames the finished file into
 * place. The sheet list and the workbook's XML share tab positions, so both must change together.
 */
#include "platform/workbook/Workbook.h"

#include "core/FileFailure.h"
#include "platform/workbook/SharedStrings.h"
#include "platform/workbook/XmlWriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <zip.h>

namespace terravol {

namespace {

constexpr const char *kContentTypesPart = "[Content_Types].xml";
constexpr const char *kWorksheetType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr const char *kStringsType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
// A template differs from a workbook in the content type of its main part; partsToWrite replaces
// this value by the next one, so that the saved file opens as a workbook.
constexpr const char *kTemplateContent =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
constexpr const char *kWorkbookContent = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr const char *kWorksheetContent = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr const char *kStringsContent =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
// Excel's limit on the length of a sheet name; QString counts it in UTF-16 units.
constexpr int kMaxSheetName = 31;
const QString kSheetNameForbidden = QStringLiteral("[]:*?/\\");

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The slash stays on the result, so a file name can be appended directly: "xl/workbook.xml" gives
// "xl/", and a part at the root gives an empty string.
std::string folderOf(const std::string &part)
{
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target, relative to the folder of the part that holds it, as a part name.
std::string resolve(const std::string &folder, std::string_view target)
{
    // A leading slash means the package root, and part names carry none: "/xl/styles.xml" becomes
    // "xl/styles.xml" whatever the folder.
    std::string joined = target.starts_with('/') ? std::string(target.substr(1)) : folder + std::string(target);
    std::vector<std::string> segments;
    std::size_t start = 0;
    // At the last segment find returns npos, which min turns into the size, so start ends one past
    // it and the loop stops.
    while (start <= joined.size()) {
        const auto end = std::min(joined.find('/', start), joined.size());
        const std::string segment = joined.substr(start, end - start);
        // From "xl/", the target "../docProps/app.xml" joins to "xl/../docProps/app.xml": ".."
        // removes "xl" and "docProps/app.xml" is left. A ".." with nothing before it is dropped,
        // so the result stays inside the package.
        if (segment == ".." && !segments.empty())
            segments.pop_back();
        else if (!segment.empty() && segment != "." && segment != "..")
            segments.push_back(segment);
        start = end + 1;
    }
    std::string part;
    for (const std::string &segment : segments)
        part += (part.empty() ? "" : "/") + segment;
    return part;
}

std::string partXml(const pugi::xml_document &doc)
{
    // Serialises the root element alone and puts a declaration of its own in front, so whatever
    // stood outside the root in the source is not carried over.
    return xml::kDeclaration + xml::toString(doc.document_element());
}

// zlib's normal level, the one spreadsheet programs write with: libzip's own default is the highest, which
// takes several times as long for files a few per cent smaller.
constexpr zip_uint32_t kDeflateLevel = 6;

QString zipReason(int code)
{
    // A failed zip_open returns no archive to ask for its error text, so an error object is built
    // from the bare code and must be released again.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString reason = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return reason;
}

// Whatever keeps a template from being read, the user is told it is missing or damaged first, then the
// library's words.
QString readFailure(const QString &text)
{
    return QStringLiteral("模板文件缺失或已损坏，") + text;
}

// What happened first, in the user's words, from the system's code of the failure, then the library's words.
QString writeFailure(const QString &path, int systemCode, const QString &libraryText)
{
    const QString written = QStringLiteral("无法写入工作簿文件 %1：%2").arg(path, libraryText);
    // An empty phrase means the code has no wording of its own; the message then consists of the
    // path and the library's text.
    const std::string_view phrase = fileFailurePhrase(systemCode);
    return phrase.empty() ? written : QString::fromUtf8(phrase) + QStringLiteral("，") + written;
}

// The system's code behind the archive's last failure; 0 when it was not the system's.
int systemCodeOf(zip_t *archive)
{
    zip_error_t *error = zip_get_error(archive);
    // For other error types the second number is not an errno value (it may be zlib's), so passing
    // it on would name a wrong cause.
    return zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
}

// The library writes an archive to a temporary file beside it, named after it, and renames that at the end: a
// run killed meanwhile left that file where the user keeps the workbooks. The archive is written under a
// hidden name beside the workbook and renamed over it once whole, so what a killed run leaves stays out of
// sight, and the workbook is either whole or not there.
QString hiddenWritingPath(const QString &path)
{
    // Staying in the workbook's folder keeps both names on one file system as a rule, which rename
    // needs. "/a/table.xlsx" is written as "/a/.table.xlsx.part".
    const QFileInfo file(path);
    return file.dir().filePath(QLatin1Char('.') + file.fileName() + QStringLiteral(".part"));
}

} // namespace

// The state between load and save. The raw parts keep the bytes as read, while the documents,
// texts and sheets parsed from them hold the edits and win over the raw bytes when the file is
// written.
struct Workbook::Private
{
    QString sourcePath;
    std::vector<std::pair<std::string, std::string>> parts; // as read, in the archive's order
    pugi::xml_document contentTypes;
    pugi::xml_document book;
    pugi::xml_document bookRelationships;
    std::string bookPart;
    std::string bookRelationshipsPart;
    // Set by readStrings even when the file had no text table, so that partsToWrite has a name to
    // write one under.
    std::string stringsPart;
    SharedStrings strings;
    std::vector<std::unique_ptr<Worksheet>> sheets; // in tab order; null for a sheet that holds no cells
    // Counted from 0 over the sheets vector, its null places included.
    int activeTab = 0;

    const std::string *part(const std::string &name) const;
    bool readArchive(QString &error);
    bool readXml(const std::string &name, pugi::xml_document &doc, QString &error) const;
    bool readStructure(QString &error);
    bool readStrings(QString &error);
    bool readSheets(QString &error);
    pugi::xml_node addRelationship(const char *type, const std::string &part);
    void addContentType(const std::string &part, const char *type);
    QString validSheetName(const QString &wanted) const;
    int tabOf(const Worksheet &sheet) const;
    pugi::xml_node sheetEntry(int tab) const;
    bool nameInUse(const QString &name) const;
    std::string freeSheetPart() const;
    std::vector<std::pair<std::string, std::string>> partsToWrite() const;
};

// Names are compared exactly, case included. The pointer leads into the parts vector, which stays
// unchanged once readArchive has returned.
const std::string *Workbook::Private::part(const std::string &name) const
{
    auto it = std::find_if(parts.begin(), parts.end(), [&](const auto &p) { return p.first == name; });
    return it == parts.end() ? nullptr : &it->second;
}

bool Workbook::Private::readArchive(QString &error)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(sourcePath).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        error = readFailure(QStringLiteral("无法打开工作簿文件 %1：%2").arg(sourcePath, zipReason(code)));
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        // A failed stat skips the open, so both failures reach the same branch. The size from the
        // stat is needed to reserve the buffer below.
        zip_file_t *file = zip_stat_index(archive, i, 0, &stat) == 0 ? zip_fopen_index(archive, i, 0) : nullptr;
        if (!file) {
            error = readFailure(QStringLiteral("无法读取工作簿文件 %1：%2")
                                    .arg(sourcePath, QString::fromLocal8Bit(zip_strerror(archive))));
            // Closes the archive without writing. The error text is fetched before this, because
            // the archive is gone afterwards.
            zip_discard(archive);
            return false;
        }
        std::string data(stat.size, '\0');
        const zip_int64_t read = zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        // Catches both an error (-1) and an entry that ends early; a part cut short would
        // otherwise surface later as a puzzling XML error.
        if (read != zip_int64_t(stat.size)) {
            error =
                readFailure(QStringLiteral("无法读取工作簿文件 %1：%2").arg(sourcePath, QString::fromUtf8(stat.name)));
            zip_discard(archive);
            return false;
        }
        // Names ending in a slash are folder entries, which hold no data and are not parts.
        if (!endsWith(stat.name, "/"))
            parts.emplace_back(stat.name, std::move(data));
    }
    zip_discard(archive);
    return true;
}

bool Workbook::Private::readXml(const std::string &name, pugi::xml_document &doc, QString &error) const
{
    const std::string *data = part(name);
    // A part that is not in the archive takes an empty parse result, so missing and malformed
    // parts share one message.
    const auto parsed = data ? doc.load_buffer(data->data(), data->size()) : pugi::xml_parse_result();
    if (!data || !parsed || !doc.document_element()) {
        error = readFailure(QStringLiteral("工作簿文件 %1 的 %2 无法读取：%3")
                                .arg(sourcePath, QString::fromStdString(name),
                                     QString::fromUtf8(data ? parsed.description() : "missing")));
        return false;
    }
    return true;
}

bool Workbook::Private::readStructure(QString &error)
{
    pugi::xml_document packageRelationships;
    if (!readXml(kContentTypesPart, contentTypes, error) || !readXml("_rels/.rels", packageRelationships, error))
        return false;
    // The main part is found through the package's relationships, since its name is not fixed.
    // With no match bookPart stays empty and the readXml below fails with a message.
    for (pugi::xml_node rel : packageRelationships.document_element().children("Relationship"))
        if (endsWith(rel.attribute("Type").value(), "/officeDocument"))
            bookPart = resolve("", rel.attribute("Target").value());
    // For "xl/workbook.xml" slash is 3, which gives "xl/_rels/workbook.xml.rels". Without a slash,
    // npos + 1 wraps to 0 and the whole name counts as the file name.
    const auto slash = bookPart.rfind('/') + 1;
    bookRelationshipsPart = bookPart.substr(0, slash) + "_rels/" + bookPart.substr(slash) + ".rels";
    return readXml(bookPart, book, error) && readXml(bookRelationshipsPart, bookRelationships, error);
}

bool Workbook::Private::readStrings(QString &error)
{
    for (pugi::xml_node rel : bookRelationships.document_element().children("Relationship"))
        if (std::string_view(rel.attribute("Type").value()) == kStringsType)
            stringsPart = resolve(folderOf(bookPart), rel.attribute("Target").value());
    // A workbook of numbers alone may have no text table. One is registered now, in the
    // relationships and the content types, because sheets may add texts later and save writes the
    // table in any case.
    if (stringsPart.empty()) {
        stringsPart = folderOf(bookPart) + "sharedStrings.xml";
        addRelationship(kStringsType, stringsPart);
        addContentType(stringsPart, kStringsContent);
        return true;
    }
    std::string reason;
    const std::string *data = part(stringsPart);
    if (!data || !strings.load(*data, reason)) {
        error = readFailure(QStringLiteral("工作簿文件 %1 的 %2 无法读取：%3")
                                .arg(sourcePath, QString::fromStdString(stringsPart), QString::fromStdString(reason)));
        return false;
    }
    return true;
}

bool Workbook::Private::readSheets(QString &error)
{
    std::map<std::string, std::string> worksheetParts; // relationship id -> part
    for (pugi::xml_node rel : bookRelationships.document_element().children("Relationship"))
        if (std::string_view(rel.attribute("Type").value()) == kWorksheetType)
            worksheetParts[rel.attribute("Id").value()] = resolve(folderOf(bookPart), rel.attribute("Target").value());
    for (pugi::xml_node entry : book.document_element().child("sheets").children("sheet")) {
        const auto found = worksheetParts.find(entry.attribute("r:id").value());
        const std::string *data = found == worksheetParts.end() ? nullptr : part(found->second);
        // An entry that leads to no worksheet part, such as a chart sheet, still takes a place.
        // Without the null, later sheets would slip one tab forward against the XML entries.
        if (!data) {
            sheets.emplace_back();
            continue;
        }
        std::string reason;
        auto sheet = Worksheet::parse(QString::fromUtf8(entry.attribute("name").value()), found->second, strings,
                                      *data, reason);
        if (!sheet) {
            error = readFailure(
                QStringLiteral("工作簿文件 %1 的工作表无法读取：%2").arg(sourcePath, QString::fromStdString(reason)));
            return false;
        }
        sheets.push_back(std::move(sheet));
    }
    // Gives 0, the first tab, when the view or the attribute is absent.
    activeTab = book.document_element().child("bookViews").child("workbookView").attribute("activeTab").as_int();
    return true;
}

pugi::xml_node Workbook::Private::addRelationship(const char *type, const std::string &part)
{
    // Takes the number after the highest "rId" one, as ids must be unique in the part: with rId1,
    // rId7 and "abc" the new id is rId8. Gaps are not filled.
    pugi::xml_node root = bookRelationships.document_element();
    int highest = 0;
    for (pugi::xml_node rel : root.children("Relationship")) {
        const std::string_view id = rel.attribute("Id").value();
        if (id.starts_with("rId"))
            highest = std::max(highest, std::atoi(id.data() + 3));
    }
    pugi::xml_node rel = root.append_child("Relationship");
    rel.append_attribute("Id") = ("rId" + std::to_string(highest + 1)).c_str();
    rel.append_attribute("Type") = type;
    // Cuts the workbook's folder off, as targets are relative to it: "xl/worksheets/sheet4.xml" is
    // stored as "worksheets/sheet4.xml". The part must therefore lie in that folder or below.
    rel.append_attribute("Target") = part.substr(folderOf(bookPart).size()).c_str();
    return rel;
}

// The package format wants part names here with a leading slash, unlike the names used elsewhere
// in this code.
void Workbook::Private::addContentType(const std::string &part, const char *type)
{
    pugi::xml_node entry = contentTypes.document_element().append_child("Override");
    entry.append_attribute("PartName") = ("/" + part).c_str();
    entry.append_attribute("ContentType") = type;
}

// Asks the loaded sheets and the XML entries, because a sheet without cells has a null place in
// the list and its name stands in the XML alone. Case is ignored, as Excel treats "Table" and
// "TABLE" as one name.
bool Workbook::Private::nameInUse(const QString &name) const
{
    return std::any_of(
               sheets.begin(), sheets.end(),
               [&](const auto &sheet) { return sheet && sheet->name().compare(name, Qt::CaseInsensitive) == 0; })
           || std::any_of(
               book.document_element().child("sheets").children("sheet").begin(),
               book.document_element().child("sheets").children("sheet").end(), [&](const pugi::xml_node &e) {
                   return QString::fromUtf8(e.attribute("name").value()).compare(name, Qt::CaseInsensitive) == 0;
               });
}

// Repairs a wanted name instead of refusing it: forbidden characters become underscores, outer
// single quotes go, an empty rest becomes "Sheet", and a name in use gets a number.
// sheetNameProblem reports such cases without changing the name.
QString Workbook::Private::validSheetName(const QString &wanted) const
{
    QString name = wanted;
    for (QChar &c : name)
        if (kSheetNameForbidden.contains(c))
            c = QLatin1Char('_');
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("Sheet");
    const auto shortened = [&name](int length) {
        QString kept = name.left(length);
        // A character outside the basic plane takes two units. When the cut falls between them,
        // the first half is dropped too, as alone it is not valid text.
        if (kept.size() < name.size() && kept.back().isHighSurrogate())
            kept.chop(1);
        return kept;
    };
    QString candidate = shortened(kMaxSheetName);
    for (int n = 2; nameInUse(candidate); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // The suffix counts towards the limit: " (2)" takes 4 units, so at most 27 of the name
        // remain, and " (10)" leaves 26. Numbering starts at 2 because the plain name counts as
        // the first.
        candidate = shortened(kMaxSheetName - int(suffix.size())) + suffix;
    }
    return candidate;
}

// Compares addresses, not names. For a sheet of another workbook it returns the size of the list,
// which is no valid tab, so callers must pass a sheet of this one.
int Workbook::Private::tabOf(const Worksheet &sheet) const
{
    const auto at = std::find_if(sheets.begin(), sheets.end(), [&](const auto &s) { return s.get() == &sheet; });
    return int(at - sheets.begin());
}

// Walks to the entry at the same position as in the sheets list. The node is null when the tab
// lies past the last entry.
pugi::xml_node Workbook::Private::sheetEntry(int tab) const
{
    pugi::xml_node entry = book.document_element().child("sheets").child("sheet");
    for (int i = 0; i < tab && entry; ++i)
        entry = entry.next_sibling("sheet");
    return entry;
}

std::string Workbook::Private::freeSheetPart() const
{
    const std::string folder = folderOf(bookPart) + "worksheets/sheet";
    for (int n = 1;; ++n) {
        const std::string name = folder + std::to_string(n) + ".xml";
        // Sheets inserted since loading are not among the raw parts, so their names are checked
        // separately; otherwise two new sheets would get the same part and one would overwrite the
        // other.
        const bool taken = part(name) || std::any_of(sheets.begin(), sheets.end(), [&](const auto &sheet) {
                               return sheet && sheet->m_partName == name;
                           });
        if (!taken)
            return name;
    }
}

// Collects the content of the file to be saved: first the parts held in parsed form, then the
// order in which they go out. It works on copies of the content types and the workbook part, so
// saving leaves the loaded state alone and can be repeated.
std::vector<std::pair<std::string, std::string>> Workbook::Private::partsToWrite() const
{
    pugi::xml_document types;
    types.reset(contentTypes);
    for (pugi::xml_node entry : types.document_element().children("Override"))
        if (entry.attribute("PartName").value() == "/" + bookPart
            && std::string_view(entry.attribute("ContentType").value()) == kTemplateContent)
            entry.attribute("ContentType") = kWorkbookContent;

    pugi::xml_document workbook;
    workbook.reset(book);
    pugi::xml_node view = workbook.document_element().child("bookViews").child("workbookView");
    if (view) {
        // Removed first so that the attribute occurs once, whether or not the template had it.
        view.remove_attribute("activeTab");
        view.append_attribute("activeTab") = activeTab;
    }

    // Keyed by part name, these replace the raw bytes of the same name in the loop below.
    std::map<std::string, std::string> written{{kContentTypesPart, partXml(types)},
                                               {bookPart, partXml(workbook)},
                                               {bookRelationshipsPart, partXml(bookRelationships)},
                                               {stringsPart, strings.xml()}};
    for (const auto &sheet : sheets)
        if (sheet)
            written[sheet->m_partName] = sheet->xml();

    std::vector<std::pair<std::string, std::string>> out;
    // The content types go first, ahead of the template's own order, and are then taken out of the
    // map so that they are not written twice.
    out.emplace_back(kContentTypesPart, std::move(written[kContentTypesPart]));
    written.erase(kContentTypesPart);
    for (const auto &[name, data] : parts) {
        if (name == kContentTypesPart)
            continue;
        auto it = written.find(name);
        if (it == written.end()) {
            out.emplace_back(name, data);
        } else {
            out.emplace_back(name, std::move(it->second));
            // What is left in the map after this loop are the parts that the template did not
            // have.
            written.erase(it);
        }
    }
    for (auto &[name, data] : written)
        out.emplace_back(name, std::move(data));
    return out;
}

Workbook::Workbook() : d(std::make_unique<Private>()) {}

Workbook::~Workbook() = default;

// Returns null with the reason in error at the first step that fails; the half-filled workbook is
// then destroyed. Strings come before sheets because parsing a sheet is given the text table.
std::unique_ptr<Workbook> Workbook::load(const QString &path, QString &error)
{
    std::unique_ptr<Workbook> workbook(new Workbook);
    Private &d = *workbook->d;
    d.sourcePath = path;
    if (!d.readArchive(error) || !d.readStructure(error) || !d.readStrings(error) || !d.readSheets(error))
        return nullptr;
    return workbook;
}

const QString &Workbook::sourcePath() const
{
    return d->sourcePath;
}

// Ignores case and passes over places without cells, so null can also mean that the name belongs
// to such a sheet. The workbook keeps ownership.
Worksheet *Workbook::sheet(const QString &name) const
{
    for (const auto &sheet : d->sheets)
        if (sheet && sheet->name().compare(name, Qt::CaseInsensitive) == 0)
            return sheet.get();
    return nullptr;
}

// Tells the user the first thing wrong with a name, or returns an empty text when it can be used
// as it is. The cheap checks on the text come before the search through the workbook.
QString Workbook::sheetNameProblem(const QString &name) const
{
    if (name.isEmpty())
        return QStringLiteral("工作表名称不能为空");
    for (const QChar c : name)
        if (kSheetNameForbidden.contains(c))
            return QStringLiteral("工作表名称不能含有字符 %1").arg(c);
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return QStringLiteral("工作表名称不能以单引号开头或结尾");
    if (name.size() > kMaxSheetName)
        return QStringLiteral("工作表名称不能超过 %1 个字符").arg(kMaxSheetName);
    if (d->nameInUse(name))
        return QStringLiteral("工作簿中已有同名的工作表");
    return {};
}

// Adds an empty sheet modelled on the given one, directly before it, and makes it the active tab.
// The name may differ from the one asked for, since validSheetName adjusts it. The given sheet
// must belong to this workbook.
Worksheet &Workbook::insertSheet(const QString &name, const Worksheet &before)
{
    const int position = d->tabOf(before);
    const QString validName = d->validSheetName(name);
    const std::string part = d->freeSheetPart();

    pugi::xml_node sheets = d->book.document_element().child("sheets");
    // Sheet ids are unique but need not follow the tab order: with ids 1, 5 and 3 the new sheet
    // gets 6.
    unsigned highestId = 0;
    for (pugi::xml_node entry : sheets.children("sheet"))
        highestId = std::max(highestId, entry.attribute("sheetId").as_uint());
    // Looked up before the XML changes, while entries and list still agree. The new entry then
    // takes this position and pushes the old one back.
    const pugi::xml_node next = d->sheetEntry(position);
    pugi::xml_node entry = next ? sheets.insert_child_before("sheet", next) : sheets.append_child("sheet");
    entry.append_attribute("name") = validName.toUtf8().constData();
    entry.append_attribute("sheetId") = highestId + 1;
    entry.append_attribute("r:id") = d->addRelationship(kWorksheetType, part).attribute("Id").value();
    d->addContentType(part, kWorksheetContent);

    // Names scoped to a sheet refer to it by its position.
    for (pugi::xml_node defined : d->book.document_element().child("definedNames").children("definedName")) {
        // After an insertion at position 2, a name scoped to 2 moves to 3 and one scoped to 1
        // stays. Left as they were, print areas and the like would apply to the wrong sheet.
        pugi::xml_attribute local = defined.attribute("localSheetId");
        if (local && local.as_int() >= position)
            local = local.as_int() + 1;
    }

    // The vector holds pointers, so shifting them leaves the sheets in place, and references
    // handed out earlier stay valid.
    Worksheet &sheet = **d->sheets.insert(d->sheets.begin() + position, Worksheet::blankLike(before, validName, part));
    // Must follow the insertion, because activateSheet looks the sheet's tab up in the list.
    activateSheet(sheet);
    return sheet;
}

void Workbook::hideSheet(const Worksheet &sheet)
{
    const int tab = d->tabOf(sheet);
    pugi::xml_node entry = d->sheetEntry(tab);
    // Removing an attribute that is absent does nothing, so a sheet hidden twice, or one with
    // another state, ends with a single value.
    entry.remove_attribute("state");
    entry.append_attribute("state") = "hidden";
    d->sheets[tab]->setTabSelected(false);
}

void Workbook::activateSheet(const Worksheet &sheet)
{
    // The selection is taken from the other sheets as well, since Excel treats several selected
    // tabs as a group and applies an edit to each of them.
    for (const auto &other : d->sheets)
        if (other)
            other->setTabSelected(other.get() == &sheet);
    d->activeTab = d->tabOf(sheet);
}

// Writes to the hidden name first and renames at the end, so a failure on the way leaves an
// existing workbook at the path untouched.
bool Workbook::save(const QString &path, QString &error) const
{
    // Must live until zip_close returns: the sources below point into these strings without
    // copying them, and the library reads them when it closes the archive.
    const auto parts = d->partsToWrite();
    const QString hidden = hiddenWritingPath(path);
    const QByteArray hiddenName = QFile::encodeName(hidden);
    int code = 0;
    // Cleared so that a value left by an earlier call is not taken for the cause of this failure.
    errno = 0;
    // Truncating discards what a killed run may have left under the hidden name.
    zip_t *archive = zip_open(hiddenName.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        error = writeFailure(path, errno, zipReason(code));
        return false;
    }
    for (const auto &[name, data] : parts) {
        zip_source_t *source = zip_source_buffer(archive, data.data(), data.size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, kDeflateLevel) < 0) {
            // The archive takes over a source once zip_file_add succeeds. Freeing it here is right
            // when adding failed, but would be a double release when just the compression setting
            // did.
            if (source && index < 0)
                zip_source_free(source);
            error = writeFailure(path, systemCodeOf(archive), QString::fromLocal8Bit(zip_strerror(archive)));
            zip_discard(archive);
            return false;
        }
    }
    // The data is compressed and written here, so a full disk shows up at this point. A failed
    // close leaves the archive open, hence the discard.
    if (zip_close(archive) < 0) {
        error = writeFailure(path, systemCodeOf(archive), QString::fromLocal8Bit(zip_strerror(archive)));
        zip_discard(archive);
        return false;
    }
    if (std::rename(hiddenName.constData(), QFile::encodeName(path).constData()) != 0) {
        // Kept at once, as the calls that build the message may change errno.
        const int renameCode = errno;
        error = writeFailure(path, renameCode, QString::fromLocal8Bit(std::strerror(renameCode)));
        std::remove(hiddenName.constData());
        return false;
    }
    return true;
}

} // namespace terravol
