#include <gtest/gtest.h>

#include "http/AuthSchemes.h"
#include "http/HttpErrors.h"
#include "http/TNetBasicAuthentication.h"
#include "http/TNetDecoder.h"

namespace {

using namespace http;

TEST(TNetBasicAuthentication, AuthorizationTextIsBase64OfUserColonPassword) {
  TNetBasicAuthentication auth;
  auth.SetUsername("Aladdin");
  auth.SetPassword("open sesame");
  EXPECT_EQ(auth.Username(), "Aladdin");
  EXPECT_EQ(auth.AuthorizationText(), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  EXPECT_EQ(auth.StepCount(), 1);
  EXPECT_FALSE(auth.KeepsConnection());
}

// A long password with commas and blanks comes back exactly: credentials are
// never folded into continuation lines.
TEST(TNetBasicAuthentication, LongPasswordsStayWhole) {
  TNetBasicAuthentication auth;
  std::string password;
  for (int i = 0; i < 12; ++i) {
    password += "word,  x ";
  }
  password += "end";
  auth.SetUsername("user");
  auth.SetPassword(password);
  const std::string text = auth.AuthorizationText();
  EXPECT_EQ(TNetDecoderMIME::DecodeText(text.substr(6)), "user:" + password);
}

TEST(TNetBasicAuthentication, NextStepReadsTheChallengeAndFollowsTheStep) {
  TNetBasicAuthentication auth;
  EXPECT_EQ(auth.ReadChallenge("Basic"), "");
  auth.ChallengeLines = std::make_unique<TNetHeaderList>(
      TNetHeaderList{"Digest realm=\"other\"", "Basic realm=\"uploads\", charset=\"UTF-8\""});
  EXPECT_EQ(auth.NextStep(), TNetAuthWhatsNext::AskApplication);
  EXPECT_EQ(auth.Realm, "uploads");
  EXPECT_EQ(auth.Credentials.HeaderValue("charset"), "\"UTF-8\"");
  auth.SetUsername("u");
  EXPECT_EQ(auth.NextStep(), TNetAuthWhatsNext::SendRequest);
  auth.CurrentStep = 1;
  EXPECT_EQ(auth.NextStep(), TNetAuthWhatsNext::GiveUp);
  auth.CurrentStep = 2;
  EXPECT_EQ(auth.NextStep(), TNetAuthWhatsNext::SendRequest);
  auth.ResetAuth();
  EXPECT_EQ(auth.CurrentStep, 0);
}

class TTestAuthentication : public TNetBasicAuthentication {
 public:
  const char* ClassName() const override { return "TTestAuthentication"; }
};

std::string RegistrationError(const std::string& name, TNetAuthenticationClass authClass) {
  try {
    RegisterAuthScheme(name, std::move(authClass));
  } catch (const ENetAlreadyRegisteredAuthenticationMethod& e) {
    return e.what();
  }
  return "";
}

TEST(AuthSchemes, BasicIsRegisteredAndNamesAreUnique) {
  ASSERT_NE(AuthSchemes().Find("basic"), nullptr);
  EXPECT_EQ(AuthSchemes().Find("basic")->Create()->AuthorizationText(), "Basic Og==");
  EXPECT_EQ(RegistrationError("Basic", TNetAuthenticationClass::Of<TTestAuthentication>()),
            "This authentication method is already registered with class name "
            "TNetBasicAuthentication.");
  EXPECT_EQ(RegistrationError("X-Test", TNetAuthenticationClass::Of<TTestAuthentication>()), "");
  EXPECT_EQ(RegistrationError("x-test", TNetAuthenticationClass::Of<TNetBasicAuthentication>()),
            "This authentication method is already registered with class name "
            "TTestAuthentication.");
}

}  // namespace
