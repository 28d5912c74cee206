// An authentication object produces the value of an "Authorization" header
// from a user name and a password, stepping through a scheme's exchange with
// the peer. The user name and password live in Credentials as the lines
// "Username" and "Password"; challenge lines received from the peer may be
// handed over in ChallengeLines.
//
// Threading: an object belongs to the header record (and thread) that made
// it.
#pragma once

#include <memory>
#include <string>

#include "http/TNetHeaderList.h"

namespace http {

// What the exchange needs next.
enum class TNetAuthWhatsNext { AskApplication, SendRequest, GiveUp };

class TNetAuthentication {
 public:
  TNetAuthentication();
  virtual ~TNetAuthentication() = default;
  TNetAuthentication(const TNetAuthentication&) = delete;
  TNetAuthentication& operator=(const TNetAuthentication&) = delete;

  // The class's own name, as the scheme registry reports it.
  virtual const char* ClassName() const { return "TNetAuthentication"; }

  virtual TNetAuthWhatsNext NextStep() = 0;
  // How many requests the scheme's exchange takes.
  virtual int StepCount() const { return 0; }
  virtual void SetPassword(const std::string& password);
  virtual void SetUsername(const std::string& username);
  // Starts the exchange again.
  virtual void ResetAuth() {}
  // The value for an "Authorization" header.
  virtual std::string AuthorizationText() = 0;
  // Whether the scheme needs the connection kept between its steps.
  virtual bool KeepsConnection() const = 0;

  // The "Username" and "Password" lines of Credentials (any case); empty when
  // absent.
  std::string Username() const;
  std::string Password() const;

  // The first challenge line that begins with the scheme name (letter case
  // significant); empty when there is none.
  std::string ReadChallenge(const std::string& schemeName) const;

  int CurrentStep = 0;
  TNetHeaderList Credentials;
  // Challenge lines received from the peer; none until handed over.
  std::unique_ptr<TNetHeaderList> ChallengeLines;
};

}  // namespace http
