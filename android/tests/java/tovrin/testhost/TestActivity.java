package tovrin.testhost;

import android.app.Activity;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import tovrin.host.GameBridge;

/** The host application's activity as the tests play it: the methods the game calls by name. */
public final class TestActivity extends Activity {
    final List<String> log = Collections.synchronizedList(new ArrayList<>());
    int age = 12;
    String channel = "oppo";
    String lastTip = "";

    public boolean getReward() { return true; }
    public int getAge() { return age; }
    public String getChannel() { return channel; }
    public String lastTip() { return lastTip; }
    // A shell whose legal texts are not loaded yet.
    public String getRuanZhu() { throw new IllegalStateException("shell not ready"); }
    // Answers of the wrong type fall back too.
    public String getStatus() { return "three"; }

    public void changeState(int state) { log.add("changeState(" + state + ")"); }
    public void showTip(String text) {
        lastTip = text;
        log.add("showTip(" + text + " " + text.length() + ")"); // the length in UTF-16 units
    }
    public void openDialog(String title, String text) { log.add("openDialog(" + title + ", " + text + ")"); }
    public void ShowNative2(float x, float y) { log.add("ShowNative2(" + x + ", " + y + ")"); }
    public void ShowNative2(float x, float y, float w, float h) {
        log.add("ShowNative2(" + x + ", " + y + ", " + w + ", " + h + ")");
    }
    public void setMusic(boolean on) { log.add("setMusic(" + on + ")"); }

    /** Like the real shell: the advert ends later, and its answer comes from another thread. */
    public void openVideo() throws InterruptedException {
        log.add("openVideo()");
        Thread advert = new Thread(() -> GameBridge.post("RewardNode", "RewardSuccess"), "advert");
        advert.start();
        advert.join();
    }
}
