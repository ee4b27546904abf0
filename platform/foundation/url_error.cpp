/*
 * Turns a URL error code into an error in kURLErrorDomain with a fixed description. The code is
 * kept exactly as passed in. Codes without a case, including kURLErrorUnknown and any unlisted
 * number, keep the generic text set first, so the error always has a description.
 */
#include "platform/foundation/url_error.h"

namespace foundation {

core::Error urlError(int code) {
  const char* text = "The operation couldn\xE2\x80\x99t be completed.";
  switch (code) {
    // Each case only swaps the text; the domain and code in the result never depend on which
    // branch ran.
    case kURLErrorCancelled: text = "cancelled"; break;
    case kURLErrorBadURL: text = "bad URL"; break;
    case kURLErrorTimedOut: text = "The request timed out."; break;
    case kURLErrorUnsupportedURL: text = "unsupported URL"; break;
    case kURLErrorCannotFindHost: text = "A server with the specified hostname could not be found."; break;
    case kURLErrorCannotConnectToHost: text = "Could not connect to the server."; break;
    case kURLErrorNetworkConnectionLost: text = "The network connection was lost."; break;
    case kURLErrorHTTPTooManyRedirects: text = "too many HTTP redirects"; break;
    case kURLErrorNotConnectedToInternet: text = "The Internet connection appears to be offline."; break;
    case kURLErrorBadServerResponse: text = "The server returned a bad response."; break;
    case kURLErrorDataLengthExceedsMaximum: text = "resource exceeds maximum size"; break;
    case kURLErrorSecureConnectionFailed:
      text = "An SSL error has occurred and a secure connection to the server cannot be made.";
      break;
    case kURLErrorServerCertificateUntrusted: text = "The certificate for this server is invalid."; break;
    case kURLErrorCannotCreateFile: text = "The file couldn\xE2\x80\x99t be created."; break;
    case kURLErrorCannotWriteToFile: text = "The file couldn\xE2\x80\x99t be saved."; break;
    default: break;
  }
  return core::Error{kURLErrorDomain, code, text};
}

}  // namespace foundation
