#include "test/voice_set.h"

#include <QComboBox>
#include <array>
#include <utility>

namespace {

constexpr std::array kSets{zqv::TDialect::Auto, zqv::TDialect::Hash, zqv::TDialect::V253};

}  // namespace

QString VoiceSetName(zqv::TDialect dialect) {
  switch (dialect) {
    case zqv::TDialect::Auto:
      return "auto";
    case zqv::TDialect::Hash:
      return "#";
    case zqv::TDialect::V253:
      return "V.253";
  }
  return {};
}

void FillVoiceSets(QComboBox& box) {
  box.clear();
  for (const zqv::TDialect set : kSets) box.addItem(VoiceSetName(set), int(set));
}

zqv::TDialect ChosenVoiceSet(const QComboBox& box) {
  return zqv::TDialect(box.currentData().toInt());
}

void ChooseVoiceSet(QComboBox& box, zqv::TDialect dialect) {
  box.setCurrentIndex(box.findData(int(dialect)));
}
