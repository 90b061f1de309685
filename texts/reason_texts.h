// Why a transfer failed, in both languages: the texts of the reasons the
// transfers return (device/failure_reason.h), keyed by the name of the code
// they stand for, and the one function that puts a reason into words.
//
// A text may hold placeholders in braces that the rendering fills in:
// {exchange} the exchange's own text, {index} its byte, {count} a count of
// bytes or a board row, {got} and {wanted} bytes as two hex digits, {cause}
// the failed command, {written}, {of} and {byte} what a Write left on the
// servo, {maybe} a byte that may have been written too, {reason} and
// {write} the two halves of a Write's reason, {file}
// why a backup file could not be used (texts/file_texts.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "device/failure_reason.h"
#include "texts/text_row.h"

namespace kelvo {

// Each row is named "<type>.<value>" after the code it stands for.
inline constexpr auto ReasonTexts = std::to_array<TextRow>({
    // The exchanges: what the failed command was.
    {"Exchange.Command", "命令", "the command"},
    {"Exchange.Status", "状态查询", "the status request"},
    {"Exchange.ReadByte", "读取第 {index} 字节", "the read of byte {index}"},
    {"Exchange.WriteByte", "写入第 {index} 字节", "the write of byte {index}"},
    {"Exchange.Identity", "身份查询", "the identity request"},
    {"Exchange.InitMessage", "初始化消息", "the initialisation message"},
    // What went wrong.
    {"FailureCode.NoReply", "{exchange}没有回应", "no reply to {exchange}"},
    {"FailureCode.ShortReply", "{exchange}的回应过短（{count} 字节）",
     "a short reply ({count} bytes) to {exchange}"},
    {"FailureCode.MalformedReply", "{exchange}的回应格式错误（首字节为 {got}，应为 23）",
     "a malformed reply ({got} instead of 23) to {exchange}"},
    {"FailureCode.Refused", "适配器拒绝了{exchange}", "the adapter refused {exchange}"},
    {"FailureCode.PortNotOpen", "端口未打开", "the port is not open"},
    {"FailureCode.UnknownBoard", "板类型 {count} 未知", "the board type {count} is unknown"},
    {"FailureCode.TooLongForCan", "{exchange}超出 CAN 报文的容量（{count} 字节）",
     "{exchange} does not fit the CAN envelope ({count} bytes)"},
    {"FailureCode.NotSent", "无法发送{exchange}", "could not send {exchange}"},
    {"FailureCode.BadLength", "{exchange}的长度无效（{count} 字节）",
     "{exchange} has no valid length ({count} bytes)"},
    {"FailureCode.ReadBackDiffers", "第 {index} 字节写入 {wanted}，回读为 {got}",
     "read-back of byte {index} gave {got} after writing {wanted}"},
    {"FailureCode.NoIdentity", "适配器没有身份（{got}）", "the adapter has no identity ({got})"},
    {"FailureCode.BoundElsewhere", "舵机已绑定到适配器 {got}，本适配器为 {wanted}",
     "servo is bound to adapter {got}, this adapter is {wanted}"},
    {"FailureCode.Cancelled", "已取消", "Cancelled"},
    {"FailureCode.DeviceGone", "适配器在{exchange}时断开", "the adapter went away during {exchange}"},
    {"FailureCode.ReadsDisagree", "两次读取舵机配置在第 {index} 字节不一致",
     "two reads of the servo's block disagreed at byte {index}"},
    {"FailureCode.LineConfused", "线路一直混乱：总有未经请求的回应或杂乱数据，读取无法确认",
     "the line stayed confused: replies nobody asked for or junk kept coming, so no read could be confirmed"},
    {"FailureCode.IdentityDisagrees", "适配器身份的几次读取始终不一致（先为 {got}，后为 {wanted}）",
     "the reads of the adapter's identity never agreed ({got}, then {wanted})"},
    // The step of the transfer.
    {"FailedStep.Single", "{cause}", "{cause}"},
    {"FailedStep.Probe", "适配器无应答：{cause}", "the adapter does not answer: {cause}"},
    // The probe met a reply, so the adapter does answer.
    {"FailedStep.ProbeAnswered", "适配器快速检查失败：{cause}",
     "the quick check of the adapter failed: {cause}"},
    {"FailedStep.ReadBlock", "读取舵机配置失败：{cause}（共尝试 3 次）",
     "reading the servo's block failed: {cause} (3 attempts)"},
    {"FailedStep.WriteBlock", "写入配置失败：{cause}（共尝试 3 次）",
     "writing the block failed: {cause} (3 attempts)"},
    {"FailedStep.InitBlock", "初始化失败：{cause}（共尝试 3 次）",
     "the initialisation failed: {cause} (3 attempts)"},
    {"FailedStep.Cancelled", "{cause}", "{cause}"},
    {"FailedStep.BackupFile", "备份文件无法使用：{file}", "the backup file cannot be used: {file}"},
    {"FailedStep.NotBackedUp", "舵机配置无法备份：{file}",
     "the servo's block could not be backed up: {file}"},
    // What a failed Write left on the servo, and how it follows the reason.
    {"WriteOutcome.Nothing", "未写入任何内容", "nothing was written"},
    {"WriteOutcome.Part", "已写入第 1–{written} 字节（共 {of} 字节），舵机中新旧设置混杂",
     "bytes 1–{written} of {of} were written; the servo holds a mix of old and new settings"},
    // The same when only the first byte was written.
    {"WriteOutcome.PartFirst", "已写入第 1 字节（共 {of} 字节），舵机中新旧设置混杂",
     "byte 1 of {of} was written; the servo holds a mix of old and new settings"},
    // The same when the write of the next byte went out unacknowledged.
    {"WriteOutcome.PartMaybe",
     "已写入第 1–{written} 字节（共 {of} 字节），第 {maybe} 字节可能也已写入，舵机中新旧设置混杂",
     "bytes 1–{written} of {of} were written and byte {maybe} may have been too; the servo holds a mix of "
     "old "
     "and new settings"},
    {"WriteOutcome.PartFirstMaybe",
     "已写入第 1 字节（共 {of} 字节），第 {maybe} 字节可能也已写入，舵机中新旧设置混杂",
     "byte 1 of {of} was written and byte {maybe} may have been too; the servo holds a mix of old and new "
     "settings"},
    {"WriteOutcome.NothingMaybe", "没有字节得到确认，但第 {maybe} 字节可能已写入",
     "no byte was acknowledged but byte {maybe} may have been written"},
    {"WriteOutcome.All", "全部 {of} 个字节已写入，但第 {byte} 字节回读校验失败",
     "all {of} bytes were written, but the read-back check failed at byte {byte}"},
    {"WriteOutcome.AllUnconfirmed", "全部 {of} 个字节已写入，但回读无法在干净的线路上确认",
     "all {of} bytes were written, but the read-back could not be confirmed on a clean line"},
    {"WriteOutcome.Joined", "{reason}；{write}", "{reason}; {write}"},
    // What a failed Initialize may have left on the servo, joined to the
    // reason as a Write's outcome is.
    {"InitOutcome.NotSent", "配置未发出，舵机仍保持原来的配置",
     "the block was not sent, so the servo holds its old block"},
    {"InitOutcome.Refused", "每次发出的配置都被适配器拒绝，舵机仍保持原来的配置",
     "the adapter refused the block every time it was sent, so the servo holds its old block"},
    {"InitOutcome.Unanswered", "配置已发出但没有得到确认，舵机中可能已是新的配置",
     "the block went out with no acknowledgement, so the servo may hold the new block"},
    {"InitOutcome.ReplySeen", "收到了回应但无法确认为应答，舵机中可能已是新的配置",
     "a reply came that could not be taken as the acknowledgement, so the servo may hold the new block"},
    // A Restore of a backup made through another adapter: {got} that
    // adapter, {wanted} the one in use.
    {"Restore.Rebound", "备份是通过适配器 {got} 制作的；舵机现已绑定到本适配器 {wanted}",
     "the backup was made through adapter {got}; the servo is now bound to this adapter, {wanted}"},
});

// The failed transfer's reason in language (0 Chinese, any other English,
// as text_in reads it): one line, "" when reason has no step (success, or a
// failure whose reason is not known).
std::string reason_text(const TransferFailure& reason, int language);

// After a successful Restore, the adapter the backup was made through
// (backup_adapter, TransferResult::backup_adapter_id) and the one in use
// (adapter): "the backup was made through adapter 07; the servo is now
// bound to this adapter, 05" in language, or "" when either is missing.
std::string restore_binding_text(std::optional<uint8_t> backup_adapter, std::optional<uint8_t> adapter,
                                 int language);

}  // namespace kelvo
