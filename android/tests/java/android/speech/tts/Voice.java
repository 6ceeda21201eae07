package android.speech.tts;

import java.util.Locale;
import java.util.Set;

/** Test stand-in for the platform's Voice, with its constructor and getters. */
public class Voice {
    private final String name;
    private final Locale locale;
    private final boolean requiresNetwork;

    public Voice(String name, Locale locale, int quality, int latency, boolean requiresNetworkConnection,
                 Set<String> features) {
        this.name = name;
        this.locale = locale;
        this.requiresNetwork = requiresNetworkConnection;
    }

    public String getName() { return name; }
    public Locale getLocale() { return locale; }
    public boolean isNetworkConnectionRequired() { return requiresNetwork; }

    @Override
    public String toString() { return name; }
}
