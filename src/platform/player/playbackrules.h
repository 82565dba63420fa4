#pragma once

namespace marlo::platform {

// The rules of one playback run, kept apart from decoding so they can be
// driven by a test clock: the rate, the selection (the part of the video that
// plays), how many times it plays and whether it rewinds at the end.
class PlaybackRules {
public:
    // What playback does once it reaches the end of what it plays.
    enum class EndAction {
        Stop,   // stays at the end, stopped
        Rewind, // goes back to the start of the selection, stopped
        Loop,   // plays the selection again from its start
    };

    static constexpr double kMinRate = 0.1;
    static constexpr double kMaxRate = 16.0;
    static bool isRateSupported(double rate);

    // Opening a video: the whole video is selected, nothing played yet.
    void reset(double duration);
    double duration() const { return duration_; }
    // The duration became known more exactly: a selection that reached the
    // end still does; the rest stays inside the video.
    void updateDuration(double duration);

    // The selection in seconds, kept within 0 .. duration and in order (a
    // start past the end moves the end, and the other way round). 0 and the
    // duration clear it. True when it changed.
    bool setSelectionStart(double seconds);
    bool setSelectionEnd(double seconds);
    double selectionStart() const { return start_; }
    double selectionEnd() const { return end_; }
    // A part smaller than the video is selected.
    bool hasSelection() const;

    // 1 plays once, 0 repeats for ever, n plays n times.
    void setPlayCount(int count) { playCount_ = count < 0 ? 1 : count; }
    int playCount() const { return playCount_; }
    void setAutoRewind(bool on) { autoRewind_ = on; }
    bool autoRewind() const { return autoRewind_; }

    // Where a run that starts at `position` begins: there, when it lies
    // inside the selection before its end; otherwise (also when the video
    // stands at its last frame) at the selection start. Starts counting plays.
    double beginRun(double position, bool atVideoEnd = false);
    // Playback reached `position`: true once it is at or past the end of
    // what plays.
    bool reachedEnd(double position) const;
    // What to do at the end; counts the plays.
    EndAction finishPlay();
    // Where playback goes for a Loop or a Rewind.
    double restartPosition() const { return start_; }

private:
    double duration_ = 0.0;
    double start_ = 0.0;
    double end_ = 0.0;
    int playCount_ = 1;
    bool autoRewind_ = false;
    int playsDone_ = 0;
};

} // namespace marlo::platform
