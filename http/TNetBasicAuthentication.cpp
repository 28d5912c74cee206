/*
 * Basic scheme: NextStep copies the parameters of the peer's "Basic" challenge into Credentials,
 * sets Realm and picks the next step from CurrentStep. AuthorizationText sends "user:password" in
 * Base64.
 */
#include "http/TNetBasicAuthentication.h"

#include "base/TextHelpers.h"
#include "http/TNetEncoder.h"

namespace http {

namespace {

// The text without its first and its last character.
std::string Unquoted(const std::string& text) {
  return text.size() < 2 ? std::string() : text.substr(1, text.size() - 2);
}

}  // namespace

TNetAuthWhatsNext TNetBasicAuthentication::NextStep() {
  std::string parameters = ReadChallenge("Basic");
  base::Fetch(parameters, " ");
  while (!parameters.empty()) {
    std::string parameter = base::Fetch(parameters, ", ");
    const std::size_t equals = parameter.find('=');
    if (equals != std::string::npos) {
      // "realm=x" becomes a line with the list's own separator, so that HeaderValue("realm") finds
      // it.
      parameter.replace(equals, 1, Credentials.Separator);
    }
    Credentials.Add(parameter);
  }
  Realm = Unquoted(Credentials.HeaderValue("realm"));
  // Step 0 asks the application only when no user name is set; step 1 gives up.
  switch (CurrentStep) {
    case 0:
      return Username().empty() ? TNetAuthWhatsNext::AskApplication
                                : TNetAuthWhatsNext::SendRequest;
    case 1:
      return TNetAuthWhatsNext::GiveUp;
    default:
      return TNetAuthWhatsNext::SendRequest;
  }
}

std::string TNetBasicAuthentication::AuthorizationText() {
  return "Basic " + TNetEncoderMIME::EncodeText(Username() + ":" + Password());
}

}  // namespace http
