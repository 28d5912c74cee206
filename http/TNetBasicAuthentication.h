// HTTP Basic authentication: the "Authorization" value is "Basic " and the
// Base64 text of "user:password"; one request, no kept connection. NextStep
// reads the realm and parameters of a "Basic" challenge into Credentials.
//
// Threading: an object belongs to the header record (and thread) that made
// it.
#pragma once

#include <string>

#include "http/TNetAuthentication.h"

namespace http {

class TNetBasicAuthentication : public TNetAuthentication {
 public:
  const char* ClassName() const override { return "TNetBasicAuthentication"; }

  // SendRequest at step 0 with a user name (AskApplication without one),
  // GiveUp at step 1, SendRequest at any later step. Does not change
  // CurrentStep.
  TNetAuthWhatsNext NextStep() override;
  int StepCount() const override { return 1; }
  void ResetAuth() override { CurrentStep = 0; }
  std::string AuthorizationText() override;
  bool KeepsConnection() const override { return false; }

  // The realm of the last challenge read, without its quotes.
  std::string Realm;
};

}  // namespace http
