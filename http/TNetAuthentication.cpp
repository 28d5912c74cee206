#include "http/TNetAuthentication.h"

namespace http {

TNetAuthentication::TNetAuthentication() {
  // Folding would turn blanks and commas of a long password into line
  // breaks that come back as single blanks: credentials are kept whole.
  Credentials.FoldOnWrite = false;
}

void TNetAuthentication::SetPassword(const std::string& password) {
  Credentials.SetHeaderValue("Password", password);
}

void TNetAuthentication::SetUsername(const std::string& username) {
  Credentials.SetHeaderValue("Username", username);
}

std::string TNetAuthentication::Username() const {
  return Credentials.HeaderValue("username");
}

std::string TNetAuthentication::Password() const {
  return Credentials.HeaderValue("password");
}

std::string TNetAuthentication::ReadChallenge(const std::string& schemeName) const {
  if (!ChallengeLines) {
    return "";
  }
  for (const std::string& line : ChallengeLines->Strings()) {
    if (line.compare(0, schemeName.size(), schemeName) == 0) {
      return line;
    }
  }
  return "";
}

}  // namespace http
