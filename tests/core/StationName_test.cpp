/*
 * Checks the reading and writing of station names such as K3+120. StaNameToMeter gives the nominal
 * chainage and StaNamePrefix the text up to and including the first K; both also rewrite the name
 * passed to them in its normalised form. MeterToStaName writes the canonical form from those two
 * results. StaNameToStation places a name along the road, where needed by measuring from a row of
 * the break table, which FakeBreaks supplies from memory while counting the reads.
 */
#include <gtest/gtest.h>

#include "core/StationName.h"

namespace terravol {
namespace {

struct NameCase {
    const char *typed;
    const char *normalised;
    double nominal;
    const char *prefix;
};

TEST(StationName, ReadsNominalChainageAndPrefixAndNormalisesInPlace)
{
    // A name without K gives -1 and an empty prefix. Otherwise the kilometres count 1000 each and
    // the metres after the plus are added, so AK10+250.5 is 10 × 1000 + 250.5. Blanks inside a
    // number are skipped, which makes 3 45 read as 345, and reading stops at a character that does
    // not fit, so 345,5 gives 345.
    const NameCase cases[] = {
        {"k3+120", "K3+120", 3120, "K"},
        {"  ak10+250.5  ", "AK10+250.5", 10250.5, "AK"},
        {"BK11+000", "BK11+000", 11000, "BK"},
        {"K12", "K12", 12000, "K"},
        {"12+000", "12+000", -1, ""},
        {"K+5", "K+5", 5, "K"},
        {"K", "K", 0, "K"},
        {"+K12", "+K12", 0, "+K"},
        {"K1+2+3", "K1+2+3", 1002, "K"},
        {"K-1+000", "K-1+000", -1000, "K"},
        {"K0+3 45", "K0+3 45", 345, "K"},
        {"K0+345,5", "K0+345,5", 345, "K"},
        {"K0+\t1\n2.5", "K0+\t1\n2.5", 12.5, "K"},
        {"K0+.5", "K0+.5", 0.5, "K"},
        {"K0+1.2.3", "K0+1.2.3", 1.2, "K"},
        {"K0+abc", "K0+ABC", 0, "K"},
        {"K0+-", "K0+-", 0, "K"},
        {"K0++5", "K0++5", 5, "K"},
        {"K0+-+5", "K0+-+5", 0, "K"},
        {"K 1 + 5", "K 1 + 5", 1005, "K"},
        {"", "", -1, ""},
        {"   ", "", -1, ""},
        {"段k1+000", "段K1+000", 1000, "段K"},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.typed);
        // Each function gets a fresh copy, so its own normalisation is tested and not the other's.
        std::string forMeter = c.typed;
        EXPECT_DOUBLE_EQ(StaNameToMeter(forMeter), c.nominal);
        EXPECT_EQ(forMeter, c.normalised);
        std::string forPrefix = c.typed;
        EXPECT_EQ(StaNamePrefix(forPrefix), c.prefix);
        EXPECT_EQ(forPrefix, c.normalised);
    }
}

// A Chinese input method gives full-width characters and the ideographic space: each is read as its plain
// form, and the normalised name holds the plain forms.
TEST(StationName, FullWidthCharactersAreReadAsTheirPlainForms)
{
    // The full-width forms U+FF01 to U+FF5E lie a fixed 0xFEE0 above the plain ! to ~, so both
    // ends are tested together with their neighbours U+FF00 and U+FF5F. A null canonical marks the
    // name without K, which has no prefix to write.
    const struct {
        const char *typed;
        const char *normalised;
        double nominal;
        const char *prefix;
        const char *canonical;
    } cases[] = {
        {"K１+０２０", "K1+020", 1020, "K", "K0001+020.00"},
        {"ｋ１２＋３４５．６７", "K12+345.67", 12345.67, "K", "K0012+345.67"},
        {"\u3000ＡＫ１０+２５０\u3000", "AK10+250", 10250, "AK", "AK0010+250.00"},
        {"K０+３\u3000４５", "K0+3 45", 345, "K", "K0000+345.00"},
        {"Ｋ－１＋０００", "K-1+000", -1000, "K", "K-0001+000.00"},
        {"段Ｋ１", "段K1", 1000, "段K", "段K0001+000.00"},
        // The full-width block's ends, and characters beside it, which stay as they are.
        {"！K～", "!K~", 0, "!K", "!K0000+000.00"},
        {"｟K1", "｟K1", 1000, "｟K", "｟K0001+000.00"},
        {"K1+2\uFF00", "K1+2\uFF00", 1002, "K", "K0001+002.00"},
        {"１２＋０００", "12+000", -1, "", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        std::string forMeter = c.typed;
        const double nominal = StaNameToMeter(forMeter);
        EXPECT_DOUBLE_EQ(nominal, c.nominal);
        EXPECT_EQ(forMeter, c.normalised);
        std::string forPrefix = c.typed;
        const std::string prefix = StaNamePrefix(forPrefix);
        EXPECT_EQ(prefix, c.prefix);
        EXPECT_EQ(forPrefix, c.normalised);
        if (c.canonical) {
            EXPECT_EQ(MeterToStaName(prefix, nominal), c.canonical);
        }
    }
}

TEST(StationName, WritesCanonicalForm)
{
    // Halves of a hundredth go up, even where the double lies just under the half: 1.005 is stored
    // slightly too small and still gives 1.01. Splitting before rounding would turn 999.999 into
    // K0000+1000.00. A value that rounds to zero loses its minus sign.
    const struct {
        const char *prefix;
        double metres;
        const char *canonical;
    } cases[] = {
        {"K", 3120, "K0003+120.00"},
        {"AK", 10250.5, "AK0010+250.50"},
        {"K", 0, "K0000+000.00"},
        {"K", 12000, "K0012+000.00"},
        {"K", 123456789, "K123456+789.00"},
        {"K", 0.125, "K0000+000.13"},
        {"K", 1.005, "K0000+001.01"},
        {"K", 345.674999, "K0000+345.67"},
        {"K", -1000, "K-0001+000.00"},
        {"K", -0.001, "K0000+000.00"},
        // Rounding comes before the split into kilometres and metres.
        {"K", 999.999, "K0001+000.00"},
        {"K", 1999.995, "K0002+000.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.canonical);
        const std::string prefix = c.prefix;
        EXPECT_EQ(MeterToStaName(prefix, c.metres), c.canonical);
        EXPECT_EQ(prefix, c.prefix);
    }
}

TEST(StationName, CanonicalFormOfTypedNames)
{
    const std::pair<const char *, const char *> cases[] = {
        {"k3+120", "K0003+120.00"},
        {" ak10+250.5 ", "AK0010+250.50"},
        {"K12", "K0012+000.00"},
        {"K", "K0000+000.00"},
    };
    for (const auto &[typed, canonical] : cases) {
        std::string name = typed;
        const std::string prefix = StaNamePrefix(name);
        EXPECT_EQ(MeterToStaName(prefix, StaNameToMeter(name)), canonical) << typed;
    }
}

class FakeBreaks : public BreakRowSource {
public:
    explicit FakeBreaks(std::vector<BreakRow> rows, bool readable = true) : rows_(std::move(rows)), readable_(readable)
    {}
    // Counts the attempt even when it fails, and on failure leaves the caller's rows as they were.
    bool readBreakRows(std::vector<BreakRow> &rows) override
    {
        ++reads;
        if (!readable_)
            return false;
        rows = rows_;
        return true;
    }
    int reads = 0;

private:
    std::vector<BreakRow> rows_;
    bool readable_;
};

struct StationCase {
    const char *typed;
    double station;
    const char *message; // nullptr: none
};

void expectStations(FakeBreaks &breaks, std::initializer_list<StationCase> cases)
{
    for (const StationCase &c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<std::string> shown;
        std::string name = c.typed;
        // The callback collects every message shown, so a repeated or unexpected one fails the
        // comparison as well as a missing one.
        EXPECT_DOUBLE_EQ(StaNameToStation(name, breaks, [&](const std::string &text) { shown.push_back(text); }),
                         c.station);
        EXPECT_EQ(shown, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

TEST(StationName, PlacesNamesThroughOneBreak)
{
    // The row puts AK10+000 at 10050 m along the road. AK10+250.5 is 250.5 beyond it and gives
    // 10300.5, while AK9+990 lies before it and is refused with a message. BK11+000 is 1000 beyond
    // it and gives 11050.
    FakeBreaks breaks({{"AK10+000", 10050}});
    expectStations(breaks, {
                               {"k3+120", 3120, nullptr},
                               {"K12", 12000, nullptr},
                               {"K-1+000", -1000, nullptr},
                               {"12+000", -1, nullptr},
                           });
    EXPECT_EQ(breaks.reads, 0) << "names beginning with K or without K need no break rows";
    expectStations(breaks, {
                               {" ak10+250.5 ", 10300.5, nullptr},
                               {"AK10", 10050, nullptr},
                               {"AK9+990", -1, " 桩号:AK9+990 有误! 请与断链表核对检查"},
                               {"bk11+000", 11050, nullptr}, // no row opens BK: measured from the last row
                           });
    EXPECT_EQ(breaks.reads, 4) << "the rows are read afresh for every name";

    // A chainage too large to be a number places no station, whatever its numbering; one just below that
    // still places.
    const std::string nines(308, '9');
    // 308 nines still fit a double, whose limit is about 1.8e308, but as kilometres they are
    // multiplied by 1000 and overflow. The temporary strings behind c_str() live until the call
    // ends, so the names have to be built inside it.
    expectStations(breaks, {{("K" + nines).c_str(), -1, nullptr},
                            {("K1+9" + nines).c_str(), -1, nullptr},
                            {("AK" + nines).c_str(), -1, nullptr},
                            {("K1+" + nines).c_str(), 1e308, nullptr}});
}

TEST(StationName, ChoosesTheRowToMeasureFrom)
{
    // The first row in order whose after-break name has the name's prefix; else the last row.
    FakeBreaks chained({{"AK10+000", 10050}, {"AK20+000", 99999}, {"BK15+100", 15050}});
    // BK16+000 lies 900 beyond BK15+100, so it is 15050 + 900. AK25+000 uses the first AK row,
    // 10050 + 15000 = 25050, where the second would give 104999. CK0+000 falls to the last row and
    // lies before it.
    expectStations(chained, {{"BK16+000", 15950, nullptr},
                             {"AK25+000", 25050, nullptr},
                             {"CK0+000", -1, " 桩号:CK0+000 有误! 请与断链表核对检查"}});

    // A stored name with a leading blank has no matching prefix but still counts as the last row.
    FakeBreaks blankFirst({{" AK10+000", 10050}, {"BK15+100", 15050}});
    FakeBreaks blankLast({{"BK15+100", 15050}, {" ak10+000", 10050}});
    // AK16+000 matches no row in either table. The first measures it from BK15+100 as 15050 + 900,
    // the second from the blank-led row as 10050 + 6000.
    expectStations(blankFirst, {{"AK16+000", 15950, nullptr}});
    expectStations(blankLast, {{"AK16+000", 16050, nullptr}});

    // An after-break name without "K" opens no numbering: passed over, also as the last row.
    FakeBreaks withoutK({{"AK10+000", 10050}, {"X1", 5}});
    expectStations(withoutK, {{"CK15+000", 15050, nullptr}});
}

TEST(StationName, FullWidthNamesArePlacedAsTheirPlainForms)
{
    // Typed in full width, a name and a stored after-break name open the same numbering.
    FakeBreaks plain({{"AK10+000", 10050}});
    FakeBreaks fullWidth({{"ＡＫ１０+０００", 10050}});
    for (FakeBreaks *breaks : {&plain, &fullWidth})
        expectStations(*breaks, {{"ＡＫ１０＋２５０", 10300, nullptr},
                                 {"AK10+250", 10300, nullptr},
                                 {"K１+０２０", 1020, nullptr},
                                 {"ＡＫ９＋９９０", -1, " 桩号:AK9+990 有误! 请与断链表核对检查"}});
}

TEST(StationName, NameWithoutRowToMeasureFromCannotBePlaced)
{
    FakeBreaks empty({});
    FakeBreaks unreadable({{"AK10+000", 10050}}, false);
    FakeBreaks onlyWithoutK({{"X1", 5}});
    // No message is expected here, unlike for a name that lies before its row. The second source
    // holds a matching row but reports failure, so that row must not count. K5 needs no row and
    // keeps its nominal 5000.
    for (FakeBreaks *breaks : {&empty, &unreadable, &onlyWithoutK})
        expectStations(*breaks, {{"AK10+100", -1, nullptr}, {"K5", 5000, nullptr}});
}

} // namespace
} // namespace terravol
