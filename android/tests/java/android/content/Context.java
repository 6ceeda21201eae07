package android.content;

/** Test stand-in for the platform's Context: only the type, which TextToSpeech takes. */
public abstract class Context {}
