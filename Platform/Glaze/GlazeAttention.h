// Asking for the user's attention when a long run ends while another application is in front, as the
// application delegate's flag allows. Main thread only.
#pragma once

class QWidget;

namespace Glaze {

// ---- The user's attention ----
// Whether the application may ask for the user's attention is the application delegate's flag; a long
// run switches it off while its progress window is up and on again as the window goes.
class AttentionDelegate {
public:
    virtual ~AttentionDelegate() = default;
    virtual void setBouncyBouncy(bool flag) = 0;
    virtual bool doBouncyBouncy() const = 0;
};
void setAttentionDelegate(AttentionDelegate* delegate);
AttentionDelegate* attentionDelegate();
// Passes the flag to the delegate (nothing without one). Each false is one progress window more up
// and each true one gone: while windows nest the flag stays off, and it is passed on as true only
// when the last one goes. A window calls each once.
void doBouncyBouncy(bool flag);
// Asks the window system to draw the user to the window (its entry in the task bar, its urgency hint
// under X11) while the application is not active, until the user comes back to the window: only when
// the delegate allows it. Answers 1 when asked, else 0 (no delegate, the flag off, no window, or the
// window already active).
int requestUserAttention(QWidget* window);

} // namespace Glaze
