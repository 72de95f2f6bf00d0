// The field table: its rows are whole, each set-up row's accessors reach the
// bytes of its own place, and --set takes exactly the run range of the row,
// which holds the form range that the menu's prompt reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "calendar/event_calendar.hpp"
#include "config/overrides.hpp"
#include "sim/block_layout.hpp"
#include "sim/field_table.hpp"

namespace velk {
namespace {

class FieldTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSimCommon(); }
  void TearDown() override { ResetSimCommon(); }
};

std::vector<const FieldDescriptor*> SetupRows() {
  std::vector<const FieldDescriptor*> rows;
  for (const FieldDescriptor& f : FieldTable())
    if (f.form != FormKind::None) rows.push_back(&f);
  return rows;
}

TEST_F(FieldTableTest, RowsAreWhole) {
  std::set<std::string> names;
  std::set<MenuKey> keys;
  std::set<std::pair<MenuKey, int>> places;
  for (const FieldDescriptor& f : FieldTable()) {
    EXPECT_TRUE(names.insert(f.name).second) << "two rows called " << f.name;
    EXPECT_EQ(FindField(f.name), &f) << f.name;
    if (f.box != MenuKey::None) {
      const MenuKey key = MenuKeyOf(f);
      EXPECT_TRUE(keys.insert(key).second) << "two rows for the key of " << f.name;
      EXPECT_TRUE(places.insert({f.box, f.position}).second) << "two rows in one place, " << f.name;
      EXPECT_EQ(FieldOfMenuKey(key), &f) << f.name;
      EXPECT_NE(f.form, FormKind::None) << f.name << " is shown in the menu but no form sets it";
      EXPECT_NE(f.menuText, nullptr) << f.name;
      EXPECT_NE(f.help, nullptr) << f.name;
    }
    if (f.form == FormKind::None) continue;
    EXPECT_LE(f.low, f.high) << f.name;
    EXPECT_LE(f.runLow, f.low) << f.name;
    EXPECT_GE(f.runHigh, f.high) << f.name;
    if (f.form == FormKind::Text)
      EXPECT_TRUE(f.text && f.setText) << f.name;
    else
      EXPECT_TRUE(f.number && f.setNumber) << f.name;
  }
  EXPECT_EQ(FieldOfMenuKey(MenuKey::None), nullptr);
  EXPECT_EQ(FieldOfMenuKey(MenuKey::Quit), nullptr);
  EXPECT_EQ(MenuKeyOf(*FindField("NumberOfRuns")), MenuKey::None);
}

// The warm-up is a setting of its own: a time that --set takes as far as
// the run goes, held in no image (a configuration file keeps its layout)
// and shown in no box of the menu (whose layout stays as it is).
TEST_F(FieldTableTest, TheWarmUpIsNotStoredAndNotInTheMenu) {
  const FieldDescriptor* f = FindField("WarmUp");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->Stored());
  EXPECT_EQ(f->form, FormKind::Real);
  EXPECT_EQ(f->runLow, 0);
  EXPECT_EQ(f->runHigh, FindField("EndTime")->runHigh);
  EXPECT_EQ(MenuKeyOf(*f), MenuKey::None);
  EXPECT_TRUE(IsSetUpFieldName("WarmUp"));
  Sim.WarmUp = 20;
  EXPECT_EQ(f->number(Sim), 20);
}

// Setting a row's value through its accessor changes only the bytes of the
// row's place in the image (none for a setting that is not stored), and
// reads back as set.
TEST_F(FieldTableTest, SetUpAccessorsReachTheirOwnPlace) {
  for (const FieldDescriptor* f : SetupRows()) {
    SimCommon s;
    if (!f->Stored()) {
      const std::vector<std::uint8_t> image = FullImage(s);
      if (f->form == FormKind::Text) f->setText(s, "ABC");
      else f->setNumber(s, f->high);
      EXPECT_EQ(FullImage(s), image) << f->name;
      continue;
    }
    const std::vector<std::uint8_t> before = BlockImage(s, f->block);
    if (f->form == FormKind::Text) {
      f->setText(s, "ABC");
      EXPECT_EQ(f->text(s), "ABC") << f->name;
    } else {
      f->setNumber(s, f->high);
      EXPECT_EQ(f->number(s), f->high) << f->name;
    }
    const std::vector<std::uint8_t> after = BlockImage(s, f->block);
    for (std::size_t k = 0; k < after.size(); ++k) {
      const bool inside = int(k) >= f->offset && int(k) < f->offset + f->size;
      if (!inside) {
        EXPECT_EQ(after[k], before[k]) << f->name << " changed byte " << k << " of block " << f->block;
      }
    }
    EXPECT_NE(after, before) << f->name;
  }
}

std::string Number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.12g", v);
  return buf;
}

// Each set-up row's run range ends are taken by --set and the values just
// beyond them refused; a text is taken up to its longest length.
TEST_F(FieldTableTest, SetTakesTheRangeOfTheRow) {
  for (const FieldDescriptor* f : SetupRows()) {
    std::vector<std::string> taken, refused;
    switch (f->form) {
      case FormKind::Real:
        taken = {Number(f->runLow), Number(f->runHigh)};
        refused = {Number(f->runLow - 1), Number(f->runHigh * 1.01)};
        break;
      case FormKind::Count:
      case FormKind::Priority:
        taken = {Number(f->runLow), Number(f->runHigh)};
        refused = {Number(f->runLow - 1), Number(f->runHigh + 1)};
        break;
      case FormKind::Switch:
        taken = {"YES", "NO"};
        refused = {"2"};
        break;
      case FormKind::Text:
        taken = {"", std::string(static_cast<std::size_t>(f->runHigh), 'T')};
        refused = {std::string(static_cast<std::size_t>(f->runHigh) + 1, 'T')};
        break;
      case FormKind::None: break;
    }
    for (const std::string& v : taken) {
      Override o;
      EXPECT_EQ(ParseOverride(std::string(f->name) + "=" + v, o, "velk"), std::nullopt) << f->name << "=" << v;
    }
    for (const std::string& v : refused) {
      Override o;
      EXPECT_NE(ParseOverride(std::string(f->name) + "=" + v, o, "velk"), std::nullopt) << f->name << "=" << v;
    }
  }
}

}  // namespace
}  // namespace velk
