// ExtCtrls.h - timers on the application's test clock.
//
// A timer fires OnTimer every Interval milliseconds of the application's
// timer clock while Enabled (Application->AdvanceTime moves the clock).
// Enabling it or changing the interval restarts the count.
#pragma once

#include "platform/vcl/Classes.h"

namespace platform::vcl {

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner = nullptr);
  ~TTimer() override;
  VCL_CLASS(TTimer, TComponent)

  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool on);
  int Interval() const { return m_interval; }
  /// 0 stops the timer from firing.
  void SetInterval(int ms);
  /// Clock time of the next tick; meaningless while disabled.
  long long DueAt() const { return m_due; }
  TNotifyEvent OnTimer;

 private:
  friend class TApplication;
  void restart();
  bool m_enabled = true;
  int m_interval = 1000;
  long long m_due = 0;
};

}  // namespace platform::vcl
