/*
 * Gives a frame presenter its own X connection beside Qt's, accepted only if both prove to reach
 * the same server. Make returns null when a condition fails; the other methods pass straight to
 * the presenter.
 */
#include "platform/qt/xcb_link.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/x11/shm_presenter.h"
#include "platform/x11/x_wire.h"

namespace {

// Interns an atom of a name no other process uses through Qt's connection; the link's own
// connection finds it only on the same server.
bool SameServer(xcb_connection_t* qt, XWire& wire) {
  // Room enough: 17 characters of prefix, at most 20 for the pid, an underscore, 16 hex digits and
  // the terminator make 55.
  char name[64];
  std::snprintf(
      name, sizeof name, "_FIELDLINES_LINK_%ld_%llx", long(getpid()),
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
  // The 0 creates the atom if it is absent, and waiting for the reply ensures it exists before the
  // other connection looks it up.
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(qt, xcb_intern_atom(qt, 0, uint16_t(std::strlen(name)), name), nullptr);
  if (reply == nullptr) return false;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return wire.HasAtom(name, atom);
}

}  // namespace

std::unique_ptr<XcbLink> XcbLink::Make(bool use_present) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  // Being set is enough: even an empty value turns the link off.
  if (qEnvironmentVariableIsSet("FIELDLINES_NO_XCB_LINK")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
  if (QGuiApplication::primaryScreen() == nullptr) return nullptr;

  std::unique_ptr<ShmPresenter> presenter = ShmPresenter::Connect(
      [qt = x11->connection()](XWire& wire) { return SameServer(qt, wire); }, use_present);
  if (presenter == nullptr) return nullptr;
  return std::unique_ptr<XcbLink>(new XcbLink(std::move(presenter)));
}

XcbLink::XcbLink(std::unique_ptr<ShmPresenter> presenter) : presenter_(std::move(presenter)) {}

XcbLink::~XcbLink() = default;

void XcbLink::ShowHeld() { presenter_->ShowHeld(); }
void XcbLink::WaitForServer() { presenter_->WaitForServer(); }
uint64_t XcbLink::SegmentBytes() const { return presenter_->SegmentBytes(); }
int64_t XcbLink::Puts() const { return presenter_->Puts(); }
bool XcbLink::Paced() const { return presenter_->Paced(); }
int XcbLink::Fd() const { return presenter_->Fd(); }
void XcbLink::ReadArrived() { presenter_->ReadArrived(); }
bool XcbLink::Waiting() const { return presenter_->Waiting(); }
int64_t XcbLink::Completions() const { return presenter_->Completions(); }
int64_t XcbLink::Presented() const { return presenter_->Presented(); }

void XcbLink::NotifyNextBlank(const QWidget& window) {
  // A widget has no handle before its native window is made, nor has a child drawn within its
  // parent's window; the request is then dropped.
  if (QWindow* handle = window.windowHandle())
    presenter_->NotifyNextBlank(uint32_t(handle->winId()));
}
