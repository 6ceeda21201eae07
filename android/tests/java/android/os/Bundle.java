package android.os;

/** Test stand-in for the platform's Bundle: only the type in TextToSpeech.speak's signature. */
public final class Bundle {}
