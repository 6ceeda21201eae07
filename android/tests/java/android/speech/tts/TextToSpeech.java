package android.speech.tts;

import android.app.Activity;
import android.content.Context;
import android.os.Bundle;
import java.util.ArrayList;
import java.util.Collections;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Locale;
import java.util.Set;

/**
 * Test stand-in for the platform's TextToSpeech, with the real class's constants and the
 * signatures the game uses. Like a device it reports its start later, on the UI thread.
 * Every call is written to a log the test reads.
 */
public class TextToSpeech {
    public static final int SUCCESS = 0;
    public static final int ERROR = -1;
    public static final int QUEUE_FLUSH = 0;
    public static final int QUEUE_ADD = 1;

    public interface OnInitListener {
        void onInit(int status);
    }

    // Set by the test: the start status and the voices, in the order the set yields them.
    public static volatile int startStatus = SUCCESS;
    public static final List<Voice> voices = Collections.synchronizedList(new ArrayList<>());
    public static final List<String> log = Collections.synchronizedList(new ArrayList<>());
    public static volatile int live; // made and not shut down
    public static volatile String failOn = ""; // a method that throws, as a dead engine does

    private Voice voice;
    private boolean shut;

    public TextToSpeech(Context context, OnInitListener listener) {
        log.add("new(" + context.getClass().getSimpleName() + ", " + (listener != null ? "listener" : "null") + ")");
        ++live;
        final int status = startStatus;
        ((Activity) context).runOnUiThread(() -> listener.onInit(status));
    }

    public int setLanguage(Locale locale) {
        log.add("setLanguage(" + locale + ")");
        return 0;
    }

    public Set<Voice> getVoices() {
        log.add("getVoices()");
        if (failOn.equals("getVoices")) throw new IllegalStateException("no engine");
        return new LinkedHashSet<>(voices);
    }

    public int setVoice(Voice v) {
        log.add("setVoice(" + v.getName() + ")");
        voice = v;
        return SUCCESS;
    }

    public Voice getVoice() { return voice; }

    public int speak(CharSequence text, int queueMode, Bundle params, String utteranceId) {
        log.add("speak(" + text + ", " + queueMode + ", " + params + ", " + utteranceId + ")");
        return shut ? ERROR : SUCCESS;
    }

    public int stop() {
        log.add("stop()");
        return SUCCESS;
    }

    public void shutdown() {
        log.add("shutdown()");
        if (!shut) --live;
        shut = true;
    }
}
