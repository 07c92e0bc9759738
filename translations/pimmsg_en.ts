<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Application</name>
    <message>
        <source>不明なエラーが発生しました</source>
        <translation>An unknown error occurred.</translation>
    </message>
</context>
<context>
    <name>FollowNotice</name>
    <message>
        <source>ﾒｯｾｰｼﾞﾌｧｲﾙなし</source>
        <translation>Message file missing</translation>
    </message>
    <message>
        <source>ﾒｯｾｰｼﾞﾌｧｲﾙを読めません</source>
        <translation>Cannot read the message file</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>情報</source>
        <translation>Information</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>バージョン情報</source>
        <translation>About</translation>
    </message>
    <message>
        <source>ﾙﾐｸ･ｽｸﾛｰﾙ･ﾒｯｾｰｼﾞ for Windows</source>
        <translation>Rumiku Scroll Message for Windows</translation>
    </message>
</context>
<context>
    <name>TFontChooser</name>
    <message>
        <source>フォント</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>太字(&amp;B)</source>
        <translation>&amp;Bold</translation>
    </message>
    <message>
        <source>斜体(&amp;I)</source>
        <translation>&amp;Italic</translation>
    </message>
    <message>
        <source>下線(&amp;U)</source>
        <translation>&amp;Underline</translation>
    </message>
    <message>
        <source>取り消し線(&amp;K)</source>
        <translation>Stri&amp;keout</translation>
    </message>
    <message>
        <source>色(&amp;C)...</source>
        <translation>&amp;Color...</translation>
    </message>
    <message>
        <source>フォント名(&amp;F):</source>
        <translation>&amp;Font:</translation>
    </message>
    <message>
        <source>サイズ(&amp;S):</source>
        <translation>&amp;Size:</translation>
    </message>
    <message>
        <source>文字飾り</source>
        <translation>Effects</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TFormPimMain</name>
    <message>
        <source>右ボタンクリックでポップアップメニューを表示します。</source>
        <translation>Right-click to open the popup menu.</translation>
    </message>
    <message>
        <source>スクロールの開始(&amp;T)</source>
        <translation>S&amp;tart scrolling</translation>
    </message>
    <message>
        <source>スクロールの停止(&amp;T)</source>
        <translation>S&amp;top scrolling</translation>
    </message>
    <message>
        <source> [実行中]</source>
        <translation> [Running]</translation>
    </message>
    <message>
        <source>このウィンドウマネージャーでは常に手前に表示できません（設定は保存されます）</source>
        <translation>This window manager cannot keep the window on top (the setting is kept)</translation>
    </message>
    <message>
        <source>ｽｸﾛｰﾙ速度を上げる</source>
        <translation>Faster</translation>
    </message>
    <message>
        <source>ｽｸﾛｰﾙ速度を下げる</source>
        <translation>Slower</translation>
    </message>
    <message>
        <source>元のｻｲｽﾞに戻す(&amp;R)</source>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>最小化(&amp;N)</source>
        <translation>Mi&amp;nimize</translation>
    </message>
    <message>
        <source>常に手前に表示(&amp;F)</source>
        <translation>Stay &amp;on top</translation>
    </message>
    <message>
        <source>ボタンを表示(&amp;B)</source>
        <translation>Show &amp;buttons</translation>
    </message>
    <message>
        <source>スクロールの？？／？？(&amp;T)</source>
        <translation>S&amp;tart/stop scrolling</translation>
    </message>
    <message>
        <source>スクロールのリセット(&amp;E)</source>
        <translation>R&amp;eset scrolling</translation>
    </message>
    <message>
        <source>水平文字列スクロール(&amp;1)</source>
        <translation>&amp;1 Horizontal line scrolling</translation>
    </message>
    <message>
        <source>水平１文字スクロール(&amp;2)</source>
        <translation>&amp;2 Horizontal character scrolling</translation>
    </message>
    <message>
        <source>１文字ずつ表示(&amp;3)</source>
        <translation>&amp;3 One character at a time</translation>
    </message>
    <message>
        <source>垂直文字列スクロール(&amp;4)</source>
        <translation>&amp;4 Vertical line scrolling</translation>
    </message>
    <message>
        <source>垂直１文字スクロール(&amp;5)</source>
        <translation>&amp;5 Vertical character scrolling</translation>
    </message>
    <message>
        <source>ランダムスクロール(&amp;6)</source>
        <translation>&amp;6 Random scrolling</translation>
    </message>
    <message>
        <source>設定(&amp;O)...</source>
        <translation>&amp;Settings...</translation>
    </message>
    <message>
        <source>バージョン情報(&amp;A)...</source>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>終了(&amp;C)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>記事を開く(&amp;L)</source>
        <translation>Open &amp;link</translation>
    </message>
    <message>
        <source>ｽｸﾛｰﾙ速度を上げる[%1]</source>
        <translation>Faster [%1]</translation>
    </message>
    <message>
        <source>ｽｸﾛｰﾙ速度を下げる[%1]</source>
        <translation>Slower [%1]</translation>
    </message>
</context>
</TS>
