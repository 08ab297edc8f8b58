// The manifest readers and the name -> md5 table behind them.
#include "Classes/update/ZynManifest.h"
#include "Classes/update/ZynMd5Map.h"

#include <gtest/gtest.h>
#include "support/RowName.h"

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies each name and md5 into owned strings, so the result stays valid after the map changes and
// can be compared directly with string literals. The order is the one sorted() gives, which is why
// the expected lists below are written in name order.
Pairs sortedPairs(const ZynMd5Map& map) {
  Pairs out;
  for (const auto& [name, md5] : map.sorted()) out.emplace_back(std::string(name), std::string(md5));
  return out;
}

struct ListRow {
  std::string name, md5;
  int32_t size;
  bool operator==(const ListRow& o) const { return name == o.name && md5 == o.md5 && size == o.size; }
};

// Rows are kept in callback order and duplicates are not merged, so a comparison also checks the
// sequence. The string views are copied because nothing here guarantees that they outlive the
// callback.
std::vector<ListRow> readList(const std::string& text) {
  std::vector<ListRow> rows;
  ZynManifest::ReadServerList(text, [&](std::string_view n, std::string_view m, int32_t s) {
    rows.push_back({std::string(n), std::string(m), s});
  });
  return rows;
}

// ---- tokens and sizes ----------------------------------------------------------------------

TEST(ManifestTokens, EveryKindOfWhitespaceSeparates) {
  // The length of 19 is passed explicitly because the text holds a NUL byte; a view built from the
  // bare literal would end at "e". The NUL is not a separator, so "e\0f" must come back as one
  // token of three bytes.
  ZynManifest::TokenReader reader(std::string_view(" a\tb\r\nc\v\fd  \n\n e\0f ", 19));
  std::vector<std::string> got;
  std::string_view tok;
  while (reader.next(tok)) got.emplace_back(tok);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "d", std::string("e\0f", 3)}));
}

struct SizeCase {
  const char* label;
  const char* token;
  int32_t expected;
};
class ManifestSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ManifestSize, ReadsLikeAtoi) {
  EXPECT_EQ(ZynManifest::ParseSize(GetParam().token), GetParam().expected) << "token \"" << GetParam().token << "\"";
}

// Out-of-range numbers must clamp to the nearest int32_t limit, which plain atoi does not promise.
// The smallest value is written as -2147483647 - 1 because the literal 2147483648 does not fit a
// 32-bit int before the minus is applied.
INSTANTIATE_TEST_SUITE_P(Tokens, ManifestSize,
                         ::testing::Values(SizeCase{"zero", "0", 0}, SizeCase{"digits", "1234", 1234},
                                           SizeCase{"digits then letters", "12ab", 12},
                                           SizeCase{"letter first", "x12", 0}, SizeCase{"empty", "", 0},
                                           SizeCase{"negative", "-5", -5}, SizeCase{"plus sign", "+7", 7},
                                           SizeCase{"sign alone", "-", 0},
                                           SizeCase{"largest", "2147483647", 2147483647},
                                           SizeCase{"above the largest", "99999999999999999999", 2147483647},
                                           SizeCase{"smallest", "-2147483648", -2147483647 - 1},
                                           SizeCase{"below the smallest", "-99999999999", -2147483647 - 1}),
                         testsupport::RowName());

// ---- the three formats ---------------------------------------------------------------------

TEST(ManifestFormats, DownloadedManifestLastGroupWinsAndIncompleteGroupStops) {
  ZynMd5Map map;
  // Seven tokens make three name and md5 pairs, and "dangling" is left without an md5. The return
  // value counts pairs read, not names stored: a.png is read twice, so the count is 3 while the
  // map holds 2 entries.
  const size_t n = ZynManifest::ReadDownloaded(map, "a.png\nmd5a\nb.png\nmd5b\na.png\nmd5a2\ndangling\n");
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(sortedPairs(map), (Pairs{{"a.png", "md5a2"}, {"b.png", "md5b"}}));
}

TEST(ManifestFormats, PackagedManifestFirstTokenIsTheVersion) {
  ZynMd5Map map;
  std::string version = "old";
  // After the version token, eight tokens remain: two full triples, then "c.png ccc" without a
  // size. That last group is neither counted nor stored.
  const size_t n = ZynManifest::ReadPackaged(map, "1.0.2-57\nx/a.png aaa 10\nb.png bbb 20\nc.png ccc\n", &version);
  EXPECT_EQ(version, "1.0.2-57");
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(sortedPairs(map), (Pairs{{"b.png", "bbb"}, {"x/a.png", "aaa"}}));

  ZynMd5Map empty;
  // The version variable still holds the value from the first read, so an unwanted write would
  // show up here.
  EXPECT_EQ(ZynManifest::ReadPackaged(empty, " \n\t", &version), 0u);
  EXPECT_EQ(version, "1.0.2-57") << "a text without tokens leaves the version alone";
}

struct ListCase {
  const char* label;
  std::string text;
  std::vector<ListRow> rows;
};
class ManifestServerList : public ::testing::TestWithParam<ListCase> {};

TEST_P(ManifestServerList, CompleteTriplesInListOrder) {
  EXPECT_EQ(readList(GetParam().text), GetParam().rows) << GetParam().label;
}

// The first token is always consumed as the header, even when rows follow on the same line. A size
// that is not a number, such as "x", becomes 0 and the row is still delivered; only a missing
// token drops a row.
INSTANTIATE_TEST_SUITE_P(
    Formats, ManifestServerList,
    ::testing::Values(ListCase{"empty", "", {}}, ListCase{"only the header", "v9\n", {}},
                      ListCase{"whitespace", " \r\n\t ", {}},
                      ListCase{"two rows, incomplete third",
                               "hdr\nz.png m1 10\na/b.png m2 x\nc.png m3\n",
                               {{"z.png", "m1", 10}, {"a/b.png", "m2", 0}}},
                      ListCase{"negative and huge sizes", "h a m -3 b m 99999999999",
                               {{"a", "m", -3}, {"b", "m", 2147483647}}}),
    testsupport::RowName());

// ---- comparison ----------------------------------------------------------------------------

TEST(ManifestCompare, DownloadedEntryDecidesAloneThenPackaged) {
  ZynMd5Map down, pack;
  ZynManifest::ReadDownloaded(down, "d.png dd\nboth.png new\n");
  // The version pointer may be null when the caller does not need the version. both.png is in both
  // tables with different md5s, which lets the rows below tell which table decides.
  ZynManifest::ReadPackaged(pack, "v p.png pp 1 both.png old 1\n", nullptr);
  struct Row {
    const char* name;
    const char* md5;
    bool upToDate;
  } rows[] = {
      {"d.png", "dd", true},        {"d.png", "DD", false},  // upper case never matches
      {"p.png", "pp", true},        {"p.png", "px", false},
      {"both.png", "new", true},    {"both.png", "old", false},  // downloaded entry wins
      {"none.png", "dd", false},
  };
  // The same rows are turned into a server list, so the single lookup and the batched pass are
  // checked against identical input.
  std::string list = "header\n";
  for (const Row& r : rows) {
    EXPECT_EQ(ZynManifest::IsUpToDate(down, pack, r.name, r.md5), r.upToDate) << r.name << " " << r.md5;
    list += std::string(r.name) + " " + r.md5 + " 5\n";
  }
  std::vector<std::string> outdated;
  const size_t read = ZynManifest::CollectOutdated(down, pack, list, [&](std::string_view n, std::string_view m, int32_t s) {
    EXPECT_EQ(s, 5);
    outdated.push_back(std::string(n) + "=" + std::string(m));
  });
  // The return value counts the rows read, all seven, while the callback fires only for the four
  // that are outdated.
  EXPECT_EQ(read, std::size(rows));
  EXPECT_EQ(outdated, (std::vector<std::string>{"d.png=DD", "p.png=px", "both.png=old", "none.png=dd"}));
}

TEST(ManifestCompare, BatchedCollectionMatchesOneByOneOnALargeList) {
  std::mt19937 rng(3);
  std::string downText, packText = "v\n", list = "h\n";
  std::vector<std::string> expected;
  for (int i = 0; i < 5000; ++i) {
    // The loop index makes each name unique, so no later row can replace an earlier one and the
    // expected list needs no duplicate handling.
    const std::string name = "dir" + std::to_string(rng() % 50) + "/f" + std::to_string(i);
    // Kind 0 is in the downloaded table and kind 1 in the packaged one, both with the md5 "m" plus
    // the index. Kind 2 is downloaded with "other", which no list row carries, and kind 3 is in
    // neither table.
    const int kind = static_cast<int>(rng() % 4);
    if (kind == 0) downText += name + " m" + std::to_string(i) + "\n";
    if (kind == 1) packText += name + " m" + std::to_string(i) + " 1\n";
    if (kind == 2) downText += name + " other\n";
    const bool same = rng() % 3 != 0;
    const std::string md5 = same ? "m" + std::to_string(i) : "x";
    list += name + " " + md5 + " 1\n";
    // Only kinds 0 and 1 with an unchanged md5 are up to date. For index 7 of kind 0, a list md5
    // of "m7" is skipped and "x" is expected as outdated.
    if (!((kind == 0 || kind == 1) && same)) expected.push_back(name);
  }
  ZynMd5Map down, pack;
  ZynManifest::ReadDownloaded(down, downText);
  ZynManifest::ReadPackaged(pack, packText, nullptr);
  std::vector<std::string> got;
  ZynManifest::CollectOutdated(down, pack, list, [&](std::string_view n, std::string_view, int32_t) { got.emplace_back(n); });
  EXPECT_EQ(got, expected);
}

// ---- the table -----------------------------------------------------------------------------

TEST(Md5Map, BehavesLikeAnOrderedMapUnderRandomOperations) {
  std::mt19937 rng(11);
  ZynMd5Map map;
  std::map<std::string, std::string> model;
  for (int step = 0; step < 20000; ++step) {
    // With only 700 names over 20000 steps, names are often overwritten, erased and added again.
    // The fixed seed makes a failing step repeatable.
    const std::string name = "n" + std::to_string(rng() % 700);
    switch (rng() % 4) {
      case 0:
      case 1: {
        const std::string md5 = "m" + std::to_string(rng() % 5);
        map.set(name, md5);
        model[name] = md5;
        break;
      }
      case 2:
        EXPECT_EQ(map.erase(name), model.erase(name) > 0) << "erase " << name << " at step " << step;
        break;
      default: {
        const std::string_view* got = map.find(name);
        auto it = model.find(name);
        // This has to be an ASSERT: if the map found a name the model lacks, going on would
        // dereference the model's end iterator.
        ASSERT_EQ(got != nullptr, it != model.end()) << "find " << name << " at step " << step;
        if (got) {
          EXPECT_EQ(*got, it->second);
        }
      }
    }
    ASSERT_EQ(map.size(), model.size());
  }
  // std::map orders std::string keys by unsigned byte value, so its iteration order is the
  // reference for sorted().
  Pairs expected(model.begin(), model.end());
  EXPECT_EQ(sortedPairs(map), expected);
}

TEST(Md5Map, NamesSortByByteValueAndSerializeAsTwoLinesEach) {
  ZynMd5Map map;
  map.set("b", "2");
  // Where char is signed, 0xc3 is negative, and a signed comparison would put this name first
  // instead of last.
  map.set("\xc3\xa9", "3");  // bytes above 0x7f sort after ASCII
  map.set("B", "1");
  map.set("a/b", "4");
  EXPECT_EQ(map.serialize(), "B\n1\na/b\n4\nb\n2\n\xc3\xa9\n3\n");

  ZynMd5Map back;
  // Reading the serialized text back must give the same table, which works because none of these
  // names or md5s contain whitespace.
  ZynManifest::ReadDownloaded(back, map.serialize());
  EXPECT_EQ(sortedPairs(back), sortedPairs(map));

  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.serialize(), "");
  EXPECT_EQ(map.find("b"), nullptr);
}

}  // namespace

// The index tells names apart by part of their hash first: names whose parts agree must still
// each find their own entry, through every way in and after erasing either of them.
TEST(Md5Map, NamesWhoseIndexTagsAgreeStayApart) {
  // Two names with the same low 32 bits of their hash (a birthday search: about 80,000 tries).
  std::map<uint32_t, std::string> seen;
  std::string first, second;
  for (unsigned i = 0; second.empty(); ++i) {
    std::string name = "res/tag/" + std::to_string(i) + ".png";
    auto [it, fresh] = seen.emplace(static_cast<uint32_t>(ZynMd5Map::HashOf(name)), name);
    if (!fresh) {
      first = it->second;
      second = name;
    }
  }
  for (bool eraseFirst : {true, false}) {
    ZynMd5Map map;
    for (int i = 0; i < 40; ++i) map.set("filler/" + std::to_string(i), "f");
    map.set(first, "one");
    map.set(second, "two");
    std::string_view names[] = {first, second, "res/tag/absent.png"};
    const std::string_view* found[3];
    map.findBatch(names, 3, found);
    ASSERT_TRUE(found[0] && found[1]);
    EXPECT_EQ(*found[0], "one");
    EXPECT_EQ(*found[1], "two");
    EXPECT_EQ(found[2], nullptr);
    ASSERT_TRUE(map.find(second));
    EXPECT_EQ(*map.find(second), "two");

    const std::string& gone = eraseFirst ? first : second;
    const std::string& kept = eraseFirst ? second : first;
    EXPECT_TRUE(map.erase(gone));
    EXPECT_EQ(map.find(gone), nullptr);
    ASSERT_TRUE(map.find(kept));
    EXPECT_EQ(*map.find(kept), eraseFirst ? "two" : "one");
    std::string_view again[] = {gone, kept};
    map.findBatch(again, 2, found);
    EXPECT_EQ(found[0], nullptr);
    ASSERT_TRUE(found[1]);
    EXPECT_EQ(*found[1], eraseFirst ? "two" : "one");
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(map.find("filler/" + std::to_string(i))) << i;  // the entry moved by the erase
    }
    EXPECT_EQ(map.size(), 41u);
  }
}
