#include "texts/reason_texts.h"

#include "base/text_util.h"
#include "texts/file_texts.h"

namespace kelvo {

namespace {

// The row of each code; "" for the values that have no text of their own.
std::string_view row_name(Exchange exchange) {
    // There is no default case, so a compiler can warn about an enumerator that has no row here; a
    // value outside the enumeration reaches the return after the switch.
    switch (exchange) {
        case Exchange::None: return "";
        case Exchange::Command: return "Exchange.Command";
        case Exchange::Status: return "Exchange.Status";
        case Exchange::ReadByte: return "Exchange.ReadByte";
        case Exchange::WriteByte: return "Exchange.WriteByte";
        case Exchange::Identity: return "Exchange.Identity";
        case Exchange::InitMessage: return "Exchange.InitMessage";
    }
    return "";
}

std::string_view row_name(FailureCode code) {
    switch (code) {
        case FailureCode::None: return "";
        case FailureCode::NoReply: return "FailureCode.NoReply";
        case FailureCode::ShortReply: return "FailureCode.ShortReply";
        case FailureCode::MalformedReply: return "FailureCode.MalformedReply";
        case FailureCode::Refused: return "FailureCode.Refused";
        case FailureCode::PortNotOpen: return "FailureCode.PortNotOpen";
        case FailureCode::UnknownBoard: return "FailureCode.UnknownBoard";
        case FailureCode::TooLongForCan: return "FailureCode.TooLongForCan";
        case FailureCode::NotSent: return "FailureCode.NotSent";
        case FailureCode::BadLength: return "FailureCode.BadLength";
        case FailureCode::ReadBackDiffers: return "FailureCode.ReadBackDiffers";
        case FailureCode::NoIdentity: return "FailureCode.NoIdentity";
        case FailureCode::BoundElsewhere: return "FailureCode.BoundElsewhere";
        case FailureCode::Cancelled: return "FailureCode.Cancelled";
        case FailureCode::DeviceGone: return "FailureCode.DeviceGone";
        case FailureCode::ReadsDisagree: return "FailureCode.ReadsDisagree";
        case FailureCode::LineConfused: return "FailureCode.LineConfused";
        case FailureCode::IdentityDisagrees: return "FailureCode.IdentityDisagrees";
    }
    return "";
}

// A reply that came, refused or spoilt: the adapter is there.
bool replied(FailureCode code) {
    return code == FailureCode::Refused || code == FailureCode::ShortReply ||
           code == FailureCode::MalformedReply;
}

std::string_view row_name(FailedStep step, const CommandFailure& cause) {
    switch (step) {
        case FailedStep::None: return "";
        case FailedStep::Single: return "FailedStep.Single";
        case FailedStep::Probe: return replied(cause.code) ? "FailedStep.ProbeAnswered" : "FailedStep.Probe";
        case FailedStep::ReadBlock: return "FailedStep.ReadBlock";
        case FailedStep::WriteBlock: return "FailedStep.WriteBlock";
        case FailedStep::InitBlock: return "FailedStep.InitBlock";
        case FailedStep::Cancelled: return "FailedStep.Cancelled";
        case FailedStep::BackupFile: return "FailedStep.BackupFile";
        case FailedStep::NotBackedUp: return "FailedStep.NotBackedUp";
    }
    return "";
}

std::string_view row_name(const WriteProgress& w) {
    switch (w.outcome) {
        case WriteOutcome::NotWrite: return "";
        case WriteOutcome::Nothing: return w.maybe > 0 ? "WriteOutcome.NothingMaybe" : "WriteOutcome.Nothing";
        case WriteOutcome::Part:
            if (w.written == 1) return w.maybe > 0 ? "WriteOutcome.PartFirstMaybe" : "WriteOutcome.PartFirst";
            return w.maybe > 0 ? "WriteOutcome.PartMaybe" : "WriteOutcome.Part";
        case WriteOutcome::All:
            return w.checked_byte > 0 ? "WriteOutcome.All" : "WriteOutcome.AllUnconfirmed";
    }
    return "";
}

std::string_view row_name(InitOutcome outcome) {
    switch (outcome) {
        case InitOutcome::NotInit: return "";
        case InitOutcome::NotSent: return "InitOutcome.NotSent";
        case InitOutcome::Refused: return "InitOutcome.Refused";
        case InitOutcome::Unanswered: return "InitOutcome.Unanswered";
        case InitOutcome::ReplySeen: return "InitOutcome.ReplySeen";
    }
    return "";
}

std::string command_text(const CommandFailure& cause, int language) {
    const std::string index = std::to_string(cause.index);
    const std::string exchange =
        fill(text_in(ReasonTexts, row_name(cause.exchange), language), {{"index", index}});
    return fill(text_in(ReasonTexts, row_name(cause.code), language), {{"exchange", exchange},
                                                                       {"index", index},
                                                                       {"count", std::to_string(cause.count)},
                                                                       {"got", hex2(cause.got)},
                                                                       {"wanted", hex2(cause.wanted)}});
}

}  // namespace

std::string reason_text(const TransferFailure& reason, int language) {
    if (!reason.failed()) return {};
    std::string text = fill(text_in(ReasonTexts, row_name(reason.step, reason.cause), language),
                            {{"cause", command_text(reason.cause, language)},
                             {"file", file_problem_text(reason.file, language)}});
    if (reason.init != InitOutcome::NotInit)
        return fill(
            text_in(ReasonTexts, "WriteOutcome.Joined", language),
            {{"reason", std::move(text)}, {"write", text_in(ReasonTexts, row_name(reason.init), language)}});
    if (reason.write.outcome == WriteOutcome::NotWrite) return text;
    const WriteProgress& w = reason.write;
    std::string write =
        fill(text_in(ReasonTexts, row_name(w), language), {{"written", std::to_string(w.written)},
                                                           {"of", std::to_string(w.of)},
                                                           {"byte", std::to_string(w.checked_byte)},
                                                           {"maybe", std::to_string(w.maybe)}});
    return fill(text_in(ReasonTexts, "WriteOutcome.Joined", language),
                {{"reason", std::move(text)}, {"write", std::move(write)}});
}

std::string restore_binding_text(std::optional<uint8_t> backup_adapter, std::optional<uint8_t> adapter,
                                 int language) {
    if (!backup_adapter || !adapter) return {};
    return fill(text_in(ReasonTexts, "Restore.Rebound", language),
                {{"got", hex2(*backup_adapter)}, {"wanted", hex2(*adapter)}});
}

}  // namespace kelvo
