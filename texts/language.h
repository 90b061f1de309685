// The language switch without a toolkit: captions of the editor's controls,
// the language menu's check mark, and the result dialog's texts.
#pragma once

#include <string>
#include <string_view>

#include "base/language.h"
#include "device/failure_reason.h"

namespace kelvo {

struct Editor;

// Gives every editor control whose name has a text-table row that row's text
// as its caption (labels, unit labels, check boxes, radio buttons), then
// rewrites the range labels with RefreshRangeLabels. Controls without a row
// keep their designed captions (texts/designed_captions.h).
void apply_editor_captions(Editor& ed, int language);

// Whether the language menu's check mark belongs on pEnglish (any language
// but Chinese) rather than on pChinese.
bool english_checked(int language);

// What the result dialog shows for a command's result.
struct ResultTexts {
    std::string caption;  // "Info" on success and for a cancel, "Warn" otherwise
    std::string line;     // the command's text, ":" and the result word
    std::string button;   // "OkBtn"
    std::string reason;   // why a failure failed, or what a cancel left; "" on success and when not known
    bool information = false;  // the information icon (else the warning one)
};

// kind 1 is success; every other kind is failure, explained by reason, but
// for a transfer stopped on request (step Cancelled), which is told as
// cancelled, with the information icon.
ResultTexts result_texts(std::string_view text, int language, int kind, const TransferFailure& reason = {});

}  // namespace kelvo
