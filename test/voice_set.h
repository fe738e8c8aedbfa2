#pragma once

#include <QString>

#include "zqv/zqv.h"

class QComboBox;

// The voice-set box: its entries in order (auto, "#", V.253), each standing for a dialect.
void FillVoiceSets(QComboBox& box);
zqv::TDialect ChosenVoiceSet(const QComboBox& box);
void ChooseVoiceSet(QComboBox& box, zqv::TDialect dialect);

// The set's name as the dialog shows it: "auto", "#" or "V.253".
QString VoiceSetName(zqv::TDialect dialect);
