/*
 * Builds numbered protocol replies and renders them as lines that each end in CR LF. The numeric
 * code decides the output, and the two setters keep the text code in step with it. TNetRFCReplies
 * owns each reply on the heap, so references returned by Add and Item stay valid as more replies
 * are added. FillIn copies default text from the first reply with a matching code.
 */
#include "net/TNetRFCReply.h"

#include <charconv>

#include "base/Exception.h"

namespace net {

TNetRFCReply::TNetRFCReply(int numericCode, std::vector<std::string> text) : Text(std::move(text)) {
  SetNumericCode(numericCode);
}

void TNetRFCReply::SetNumericCode(int code) {
  Code = code;
  // A code of 0 or below leaves CodeText as it was.
  if (code > 0) {
    CodeText = std::to_string(code);
  }
}

void TNetRFCReply::SetTextCode(const std::string& text) {
  CodeText = text;
  if (text.empty()) {
    return;
  }
  int value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  auto [end, error] = std::from_chars(first, last, value);
  // The whole text must parse: "250" gives 250, while "25x" or " 250" gives 0.
  Code = (error == std::errc() && end == last) ? value : 0;
}

std::string TNetRFCReply::WireForm() const {
  std::string wire;
  if (Code < 1) {
    for (const std::string& line : Text) {
      wire += line + "\r\n";
    }
    return wire;
  }
  const std::string code = std::to_string(Code);
  if (Text.empty()) {
    return code + "\r\n";
  }
  // Code 250 with lines "a" and "b" yields "250-a\r\n250 b\r\n".
  for (std::size_t i = 0; i < Text.size(); ++i) {
    wire += code + (i + 1 < Text.size() ? "-" : " ") + Text[i] + "\r\n";
  }
  return wire;
}

TNetRFCReply& TNetRFCReplies::Add(int numericCode, std::vector<std::string> text) {
  Items.push_back(std::make_unique<TNetRFCReply>(numericCode, std::move(text)));
  return *Items.back();
}

TNetRFCReply& TNetRFCReplies::Item(int index) const {
  if (index < 0 || index >= Count()) {
    throw base::EListError(index);
  }
  return *Items[static_cast<std::size_t>(index)];
}

const TNetRFCReply* TNetRFCReplies::Find(int numericCode) const {
  for (const auto& item : Items) {
    if (item->NumericCode() == numericCode) {
      return item.get();
    }
  }
  return nullptr;
}

void TNetRFCReplies::FillIn(TNetRFCReply& reply) const {
  if (!reply.Text.empty()) {
    return;
  }
  // With duplicate codes the first added reply supplies the text.
  if (const TNetRFCReply* source = Find(reply.NumericCode())) {
    reply.Text = source->Text;
  }
}

}  // namespace net
