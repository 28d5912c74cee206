// A numbered protocol reply ("220 Ready" and its multi-line form) and the
// collection of default reply texts a server looks texts up in by number.
//
// Wire form: with a code below 1 the text lines alone, each ending CR LF;
// with a code and no text the code alone; otherwise one line per text line,
// the code followed by "-" (every line but the last) or " " (the last).
//
// Threading: a reply is a plain value owned by one object; a server's
// replies are set up before it is activated and only read afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace net {

class TNetRFCReply {
 public:
  TNetRFCReply() = default;
  TNetRFCReply(int numericCode, std::vector<std::string> text);

  int NumericCode() const { return Code; }
  // A code above 0 also becomes TextCode.
  void SetNumericCode(int code);
  const std::string& TextCode() const { return CodeText; }
  // A non-empty text also sets NumericCode (0 when it is not a number).
  void SetTextCode(const std::string& text);

  // A code above 0 or at least one text line.
  bool IsSet() const { return Code > 0 || !Text.empty(); }
  std::string WireForm() const;

  std::vector<std::string> Text;

 private:
  int Code = 0;
  std::string CodeText;
};

class TNetRFCReplies {
 public:
  TNetRFCReply& Add(int numericCode, std::vector<std::string> text = {});
  int Count() const { return static_cast<int>(Items.size()); }
  // The reply at index; another index raises EListError.
  TNetRFCReply& Item(int index) const;
  // The first reply with this code, or none.
  const TNetRFCReply* Find(int numericCode) const;
  // A reply without text gets the text of the first reply with its code.
  void FillIn(TNetRFCReply& reply) const;
  void Clear() { Items.clear(); }

 private:
  std::vector<std::unique_ptr<TNetRFCReply>> Items;
};

}  // namespace net
