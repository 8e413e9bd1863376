// The binary table form: exact bytes, length prefixes, odd counts, duplicate
// keys and files cut short at every byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/Log.h"
#include "game/data/ExcelManager.h"
#include "game/data/Language.h"
#include "game/data/SampleRows.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the binary table form from both sides: rows written by WriteDataBin are compared with
// bytes spelled out by hand, and hand-built or damaged bytes are given to ReadDataBin. A file is a
// four-byte record count followed by the records back to back, with no field names or types in it.
// The reader empties the target map first, then adds row after row and throws TableLoadError at
// the first bad record, so the rows before it stay. Int32Bytes and Concat build the files, while
// Mixed and Read keep the cases short.
Bytes Int32Bytes(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Starts from an empty map, so tests that check the clearing of old rows call ReadDataBin
// themselves. A TableLoadError passes through to the caller and the rows read so far are lost with
// it.
template <class T>
TableMap<T> Read(const Bytes& bytes) {
    TableMap<T> rows;
    ExcelManager::ReadDataBin<T>(bytes, rows, "test.bytes");
    return rows;
}

MixedRow Mixed(int32_t id, float speed, double life, bool card, std::string name) {
    MixedRow row;
    row.ID = id;
    row.speed = speed;
    row.life = life;
    row.card = card;
    row.name = std::move(name);
    return row;
}

}  // namespace

TEST(BinaryTable, LanguageRowWithEmptyTextsIsEighteenBytesAndReadsBackEmpty) {
    Language row;
    row.ID = 7;
    const Bytes file = ExcelManager::WriteDataBin<Language>(std::span<const Language>(&row, 1));

    // After the ID come 14 zero bytes, one length byte for each empty text, which makes a record
    // of 4 + 14 = 18 bytes.
    Bytes expected = Concat({Int32Bytes(1), {0x07, 0x00, 0x00, 0x00}, Bytes(14, 0x00)});
    EXPECT_EQ(file, expected);
    EXPECT_EQ(file.size() - 4, 18u);

    // The map is filled beforehand with a row under key 99, so a reader that only added to the map
    // would leave two rows and fail the size check.
    row.English = "stale";
    TableMap<Language> rows{{99, row}};
    ExcelManager::ReadDataBin<Language>(file, rows, "Language.bytes");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows.contains(7));
    EXPECT_EQ(rows[7].ID, 7);
    EXPECT_EQ(rows[7].English, "");
    EXPECT_EQ(rows[7].Korean, "");
}

TEST(BinaryTable, RecordBytesAreLittleEndianFieldsInDeclarationOrder) {
    // The four bytes of this ID all differ, so a swapped byte order would show in the comparison.
    const MixedRow row = Mixed(0x01020304, 1.0f, -2.0, true, "ab");
    const Bytes file = ExcelManager::WriteDataBin<MixedRow>(std::span<const MixedRow>(&row, 1));
    const Bytes expected = {
        0x01, 0x00, 0x00, 0x00,                          // count
        0x04, 0x03, 0x02, 0x01,                          // ID
        0x00, 0x00, 0x80, 0x3F,                          // speed 1.0f
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,  // life -2.0
        0x01,                                            // card
        0x02, 'a',  'b',                                 // name; notes is not stored
    };
    EXPECT_EQ(file, expected);
}

TEST(BinaryTable, StringLengthPrefixUsesSevenBitGroupsLowestFirst) {
    struct Case {
        size_t length;
        Bytes prefix;
    };
    // Each byte carries seven bits, and its top bit says that another byte follows. For 200 the
    // low seven bits are 0x48, stored as 0xC8 with the top bit set, and the remaining 200 >> 7 = 1
    // follows as 0x01. The lengths 127 and 16383 are the largest that fit in one and two bytes.
    const Case cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {200, {0xC8, 0x01}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x80, 0x80, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        const MixedRow row = Mixed(1, 0, 0, false, std::string(c.length, 'x'));
        const Bytes file = ExcelManager::WriteDataBin<MixedRow>(std::span<const MixedRow>(&row, 1));
        // The prefix starts after the count, ID, speed, life and card: 21 bytes in all.
        const size_t prefixAt = 4 + 4 + 4 + 8 + 1;
        ASSERT_EQ(file.size(), prefixAt + c.prefix.size() + c.length);
        EXPECT_EQ(Bytes(file.begin() + prefixAt, file.begin() + prefixAt + c.prefix.size()), c.prefix);
        const auto rows = Read<MixedRow>(file);
        ASSERT_TRUE(rows.contains(1));
        EXPECT_EQ(rows.at(1).name, row.name);
    }
}

TEST(BinaryTable, AnyNonZeroBoolByteReadsTrue) {
    for (uint8_t b : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x02}, uint8_t{0xFF}}) {
        SCOPED_TRACE(static_cast<int>(b));
        // One record with ID 5, zero speed and life, the bool byte under test, and a single zero
        // byte for an empty name.
        const Bytes file = Concat({Int32Bytes(1), Int32Bytes(5), Bytes(4 + 8, 0x00), {b}, {0x00}});
        const auto rows = Read<MixedRow>(file);
        ASSERT_TRUE(rows.contains(5));
        EXPECT_EQ(rows.at(5).card, b != 0);
    }
}

TEST(BinaryTable, ZeroCountYieldsAnEmptyMapAndANegativeCountIsAnError) {
    for (int32_t count : {0, -1, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(count);
        engine::LogCapture log;
        // This old row must be gone even when the count is refused, so the map has to be emptied
        // before the count is judged.
        TableMap<MixedRow> rows{{3, MixedRow{}}};
        bool raised = false;
        try {
            // The filler bytes give a reader that ignored the count something to read, so a
            // wrongly added row would show up in the map.
            ExcelManager::ReadDataBin<MixedRow>(Concat({Int32Bytes(count), Bytes(40, 0xAB)}), rows, "t");
        } catch (const TableLoadError& e) {
            raised = true;
            EXPECT_NE(std::string(e.what()).find("negative record count"), std::string::npos) << e.what();
        }
        EXPECT_EQ(raised, count < 0);
        EXPECT_TRUE(rows.empty());
    }
}

TEST(BinaryTable, ValuesSurviveTheRoundTripAndBytesAfterTheLastRecordAreIgnored) {
    // These values break easily: negative zero, the smallest denormal, the integer limits, text
    // outside ASCII, and a name with a zero byte inside, which survives only if the stored length
    // is used and not a terminator.
    const std::vector<MixedRow> written = {
        Mixed(-5, -0.0f, std::numeric_limits<double>::denorm_min(), true, "新兵"),
        Mixed(std::numeric_limits<int32_t>::max(), std::numeric_limits<float>::max(), 1e300, false, ""),
        Mixed(std::numeric_limits<int32_t>::min(), 0.1f, 0.1, true, std::string("a\0b", 3)),
    };
    Bytes file = ExcelManager::WriteDataBin<MixedRow>(std::span<const MixedRow>(written));
    file.insert(file.end(), {0xDE, 0xAD});
    const auto rows = Read<MixedRow>(file);
    ASSERT_EQ(rows.size(), written.size());
    for (const MixedRow& w : written) {
        SCOPED_TRACE(w.ID);
        ASSERT_TRUE(rows.contains(w.ID));
        const MixedRow& r = rows.at(w.ID);
        // Comparing the bits catches a lost sign, since -0.0f == 0.0f is true.
        EXPECT_EQ(std::memcmp(&r.speed, &w.speed, sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&r.life, &w.life, sizeof(double)), 0);
        EXPECT_EQ(r.card, w.card);
        EXPECT_EQ(r.name, w.name);
    }
}

TEST(BinaryTable, RowClassWithoutIdFilesEveryRowUnderZeroSoTheSecondIsADuplicate) {
    // Both rows get key 0 because the class has no ID to take one from. The first is filed before
    // the second fails, so it is still in the map after the throw.
    std::vector<NoIdRow> written(2);
    written[0].name = "first";
    const Bytes file = ExcelManager::WriteDataBin<NoIdRow>(std::span<const NoIdRow>(written));
    engine::LogCapture log;
    TableMap<NoIdRow> rows;
    EXPECT_THROW(ExcelManager::ReadDataBin<NoIdRow>(file, rows, "t"), TableLoadError);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(0).name, "first");
}

TEST(BinaryTable, DuplicateKeyEndsTheLoadAndKeepsTheRowsBefore) {
    // The fourth row is valid, yet it must not appear: the load stops at the duplicate and does
    // not skip over it.
    const std::vector<MixedRow> written = {Mixed(1, 0, 0, false, "one"), Mixed(2, 0, 0, false, "two"),
                                           Mixed(1, 0, 0, false, "again"), Mixed(4, 0, 0, false, "four")};
    const Bytes file = ExcelManager::WriteDataBin<MixedRow>(std::span<const MixedRow>(written));
    engine::LogCapture log;
    TableMap<MixedRow> rows;
    try {
        ExcelManager::ReadDataBin<MixedRow>(file, rows, "Bin/Dup.bytes");
        FAIL() << "no error for a duplicate key";
    } catch (const TableLoadError& e) {
        EXPECT_EQ(e.Source(), "Bin/Dup.bytes");
        // Records are counted from 1, so the second row with ID 1 is record 3.
        EXPECT_EQ(e.Record(), 3);
        EXPECT_NE(std::string(e.what()).find("duplicate key 1"), std::string::npos) << e.what();
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(1).name, "one");
    EXPECT_EQ(rows.at(2).name, "two");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "duplicate key 1"));
}

// Every cut of a valid file is an error naming the truncation; the rows wholly
// inside the cut are kept. Each prefix is its own allocation so that a read
// past it is caught by the address sanitizer.
TEST(BinaryTable, FileCutAtAnyByteIsATruncationErrorThatKeepsTheWholeRecords) {
    const std::vector<MixedRow> written = {Mixed(10, 1.5f, 2.5, true, "first"),
                                           Mixed(20, 3.5f, 4.5, false, ""),
                                           Mixed(30, 5.5f, 6.5, true, std::string(130, 'z'))};
    const Bytes file = ExcelManager::WriteDataBin<MixedRow>(std::span<const MixedRow>(written));
    // Writing only the first n rows gives a file as long as the offset at which record n ends in
    // the full file, because the count takes four bytes whatever its value.
    std::vector<size_t> recordEnds;
    for (size_t n = 1; n <= written.size(); ++n) {
        recordEnds.push_back(
            ExcelManager::WriteDataBin<MixedRow>(std::span<const MixedRow>(written.data(), n)).size());
    }

    engine::LogCapture log;
    for (size_t cut = 0; cut < file.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const auto prefix = std::make_unique<uint8_t[]>(cut == 0 ? 1 : cut);
        std::memcpy(prefix.get(), file.data(), cut);
        // The old row 99 must vanish for every cut, even one that falls inside the four count
        // bytes.
        TableMap<MixedRow> rows{{99, MixedRow{}}};
        try {
            ExcelManager::ReadDataBin<MixedRow>(std::span<const uint8_t>(prefix.get(), cut), rows,
                                                "cut.bytes");
            ADD_FAILURE() << "no error";
        } catch (const TableLoadError& e) {
            EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
        }
        // Counts the records that end at or before the cut. A record that the cut runs through
        // must not be in the map, not even partly filled.
        size_t whole = 0;
        while (whole < recordEnds.size() && recordEnds[whole] <= cut) ++whole;
        EXPECT_EQ(rows.size(), whole);
        EXPECT_FALSE(rows.contains(99));
    }
    // The cuts run from 0 to size - 1, so this total means one logged error for each cut.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), static_cast<int>(file.size()));
}

TEST(BinaryTable, LengthPrefixLongerThanFiveBytesOrBeyond31BitsIsAnError) {
    struct Case {
        const char* label;
        Bytes prefix;
    };
    // The first prefix still asks for another byte after five. In the second, the fifth byte adds
    // 8 << 28 = 2^31, one more than a signed 32-bit length can hold. The third sets all 35 bits
    // that five groups can carry.
    const Case cases[] = {
        {"six groups", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
        {"2^31", {0x80, 0x80, 0x80, 0x80, 0x08}},
        {"2^35 - 1", {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    engine::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The filler after the prefix keeps the file from ending inside it, so the error has to
        // come from the length itself.
        const Bytes file =
            Concat({Int32Bytes(1), Int32Bytes(1), Bytes(4 + 8 + 1, 0x00), c.prefix, Bytes(64, 'x')});
        TableMap<MixedRow> rows;
        try {
            ExcelManager::ReadDataBin<MixedRow>(file, rows, "t");
            ADD_FAILURE() << "no error";
        } catch (const TableLoadError& e) {
            // The message must name the field being read as well as the cause, since the bytes
            // alone don't show where a record went wrong.
            EXPECT_NE(std::string(e.what()).find("field name"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("string length"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(rows.empty());
    }
}
