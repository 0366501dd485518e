/*
 * Tests platform::LineReader and platform::LineWriter. The reader splits a file, a descriptor or
 * bytes in memory on CRLF or bare LF, and it can cut long lines to a bound while still counting
 * their whole length. The writer ends each line with CRLF, either truncating or appending, and
 * reports write errors when it is closed. Each test writes its input into a TempFolder first and
 * then reads it back.
 */
#include "platform/lines.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "../support/temp_folder.hpp"

using testsupport::TempFolder;

namespace {

// Reads every line through next, and checks that reading stopped because the file ended and not
// because of an error. It also checks that line_number equals the count of lines returned, so
// three lines give 3.
std::vector<std::string> all_lines(const std::filesystem::path& p) {
    platform::LineReader r(p);
    std::vector<std::string> out;
    std::string_view line;
    while (r.next(line)) out.emplace_back(line);
    EXPECT_TRUE(r.at_end());
    EXPECT_FALSE(r.error());
    EXPECT_EQ(r.line_number(), out.size());
    return out;
}

}  // namespace

TEST(Lines, ReaderTakesCrLfAndBareLf) {
    TempFolder t;
    using V = std::vector<std::string>;
    // An empty file gives no lines, and a final line without an end still counts. A trailing CRLF
    // adds no empty line, so "\r\n" alone is one empty line. The NUL and 0xD1 bytes pass through
    // unchanged, which shows the reader does no text decoding.
    struct Case {
        std::string bytes;
        V lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\rb\r\n", {"a\rb"}},  // a lone CR is data
        {std::string("x\0y\xD1\r\n", 6), {std::string("x\0y\xD1", 4)}},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file name.
        auto p = t.write("f.txt", c.bytes);
        EXPECT_EQ(all_lines(p), c.lines) << testing::PrintToString(c.bytes);
    }
}

TEST(Lines, ReaderHandlesLinesLongerThanItsBuffer) {
    TempFolder t;
    std::string big(3 << 20, 'x');  // three times the reader's chunk
    // The last big line has no line end, so its trailing "y" joins it as a third line.
    std::string bytes = "short\r\n" + big + "\r\n" + big + "y";
    auto p = t.write("big.txt", bytes);
    auto lines = all_lines(p);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "short");
    EXPECT_EQ(lines[1], big);
    EXPECT_EQ(lines[2], big + "y");
}

TEST(Lines, AtEndTellsAnEmptyLineFromTheEndOfTheFile) {
    TempFolder t;
    auto p = t.write("f.txt", "1\r\n\r\n2\r\n");
    platform::LineReader r(p);
    std::string_view line;
    ASSERT_TRUE(r.next(line));
    ASSERT_TRUE(r.next(line));
    EXPECT_EQ(line, "");
    // After an empty line at_end is still false, so an empty line is not mistaken for the end. It
    // turns true only once the last line has been returned, and next then returns false.
    EXPECT_FALSE(r.at_end());
    ASSERT_TRUE(r.next(line));
    EXPECT_TRUE(r.at_end());
    EXPECT_FALSE(r.next(line));
}

TEST(Lines, MissingFileIsAnError) {
    TempFolder t;
    platform::LineReader r;
    EXPECT_FALSE(r.open(t / "none.txt"));
    EXPECT_EQ(r.error(), std::errc::no_such_file_or_directory);
    std::error_code ec;
    // read_lines reports a failed open only through ec, returning an empty vector.
    EXPECT_TRUE(platform::read_lines(t / "none.txt", ec).empty());
    EXPECT_TRUE(ec);
}

TEST(Lines, WriterEndsLinesWithCrLfAndAppends) {
    TempFolder t;
    auto p = t / "out.txt";
    {
        platform::LineWriter w(p, platform::LineWriter::Mode::truncate);
        ASSERT_TRUE(w.is_open());
        EXPECT_TRUE(w.write_line("uno"));
        EXPECT_TRUE(w.write_line("A\xD1O"));
        EXPECT_TRUE(w.close());
    }
    platform::LineWriter w(p, platform::LineWriter::Mode::append);
    w.write_line("dos");
    EXPECT_TRUE(w.close());
    // Both writers ended every line with CRLF, the append kept the earlier two lines, and byte
    // 0xD1 was written unchanged.
    EXPECT_EQ(testsupport::read_file(p), "uno\r\nA\xD1O\r\ndos\r\n");

    platform::LineWriter bad(t / "no/such/folder.txt", platform::LineWriter::Mode::truncate);
    EXPECT_FALSE(bad.is_open());
    // When the open fails, write_line returns false.
    EXPECT_FALSE(bad.write_line("x"));
}

TEST(Lines, WriterReportsAFullDisk) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    platform::LineWriter w("/dev/full", platform::LineWriter::Mode::truncate);
    ASSERT_TRUE(w.is_open());
    // The write itself can succeed into a buffer, so the full-disk error shows up at close.
    w.write_line("data");
    EXPECT_FALSE(w.close());
    EXPECT_EQ(w.error(), std::errc::no_space_on_device);
}

// With a bound, a line keeps only its first bytes but counts whole, whatever
// its end and wherever the read blocks fall; the bytes read are exact. Bytes
// in memory read exactly as the same bytes in a file.
TEST(Lines, BoundedReaderKeepsTheStartAndCountsTheWhole) {
    TempFolder t;
    const std::size_t mib = std::size_t{1} << 20;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<std::string, std::uint64_t>> lines;  // kept, whole length
    } cases[] = {
        {"ShortLinesUntouched", "abc\r\nde\n", {{"abc", 3}, {"de", 2}}},
        {"ExactlyTheBound", "abcd\r\n", {{"abcd", 4}}},
        {"CrJustPastTheBound", "abcde\r\nf", {{"abcd", 5}, {"f", 1}}},
        {"LongLineBareLf", std::string(25, 'x') + "\ny\n", {{"xxxx", 25}, {"y", 1}}},
        {"LongLastLineWithoutEnd", "ab\n" + std::string(30, 'z'), {{"ab", 2}, {"zzzz", 30}}},
        {"LongLineOverBlocks",
         std::string(3 * mib + 7, 'q') + "\r\nend",
         {{"qqqq", 3 * mib + 7}, {"end", 3}}},
        {"CrAtABlockEnd", std::string(mib - 1, 'w') + "\r\nv", {{"wwww", mib - 1}, {"v", 1}}},
    };
    for (const auto& c : cases) {
        auto p = t.write("f.txt", c.bytes);
        // The same lines from the file and from the same bytes in memory.
        for (bool memory : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (memory ? " in memory" : " from a file"));
            platform::LineReader r;
            ASSERT_TRUE(memory ? r.open_bytes(c.bytes) : r.open(p));
            // With a bound of 4, "abcde\r\n" keeps "abcd" with length 5. The CR just past the
            // bound is still recognised as the line end and is not counted in the length.
            r.set_max_line(4);
            std::vector<std::pair<std::string, std::uint64_t>> got;
            std::string_view line;
            while (r.next(line)) got.emplace_back(std::string(line), r.line_length());
            EXPECT_EQ(got, c.lines);
            // bytes_read counts every byte, including line ends and the bytes dropped by the
            // bound.
            EXPECT_EQ(r.bytes_read(), c.bytes.size());
            EXPECT_TRUE(r.at_end());
        }
    }
    // split_lines applies the same bound, so "bcdef" becomes "bcde".
    EXPECT_EQ(platform::split_lines("a\r\n\nbcdef", 4),
              (std::vector<std::string>{"a", "", "bcde"}));
}

// A reader on a descriptor reads from it and closes it.
TEST(Lines, ReaderOnAnOpenDescriptor) {
    TempFolder t;
    auto p = t.write("f.txt", "a\r\nb\r\n");
    const int fd = ::open(p.c_str(), O_RDONLY);
    {
        platform::LineReader r;
        ASSERT_TRUE(r.open(fd));
        std::string_view line;
        ASSERT_TRUE(r.next(line));
        EXPECT_EQ(line, "a");
        ASSERT_TRUE(r.next(line));
        EXPECT_EQ(line, "b");
        EXPECT_FALSE(r.next(line));
    }
    // F_GETFD failing shows the reader closed the descriptor when it was destroyed.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    platform::LineReader ninguno;
    EXPECT_FALSE(ninguno.open(-1));
}
