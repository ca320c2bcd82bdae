#pragma once

// Whether a generation run is going on, in one place every part of the main
// window reads. The enabling rules of the lists, the list buttons and the
// sheet fields ask it, so nothing a run locked comes back before the run
// ends, whatever else happens meanwhile (a changed type filter, a new
// folder, a language change).

#include <QObject>

namespace orlin {

class RunState : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,
        Running,
        Cancelling,       // Esc or Exit was pressed: the run stops before its next image
        ClosingAfterRun,  // the window was closed during the run: it closes when the run has unwound
    };

    using QObject::QObject;

    State state() const { return state_; }
    // A run is going on in any of its states: the run's inputs stay locked.
    bool isBusy() const { return state_ != State::Idle; }
    // The run should stop before its next image.
    bool stopRequested() const { return state_ == State::Cancelling || state_ == State::ClosingAfterRun; }

    // Only the run controller changes the state.
    void set(State state)
    {
        if (state == state_)
            return;
        state_ = state;
        emit changed(state_);
    }

signals:
    void changed(orlin::RunState::State state);

private:
    State state_ = State::Idle;
};

}  // namespace orlin
