// The demo game's main script. The library runs it on the launch scene's second frame; it shows
// a scene of its own: a green field with a yellow square in the middle, a red marker that
// travels along the top, two menu buttons with their lamps in the lower-left quarter, and a
// TTF label, a render-texture badge, a rich-text label and a stroked label in the upper-left
// quarter, and a carousel of picture cards in the lower-right quarter.
var director = engine.Director.getInstance();
var size = director.getWinSize();

var scene = engine.Scene.create();

// "white.png" tinted and stretched is all the demo needs for pictures.
function block(r, g, b, width, height) {
  var sprite = engine.Sprite.create("white.png");
  var picture = sprite.getContentSize();
  sprite.setScale(width / picture.width, height / picture.height);
  sprite.setColor({r: r, g: g, b: b});
  return sprite;
}

var field = block(30, 110, 60, size.width, size.height);
field.setAnchorPoint(0, 0);
field.setPosition(0, 0);
scene.addChild(field, -1);

var square = block(250, 210, 40, 100, 100);
square.setPosition(size.width / 2, size.height / 2);
scene.addChild(square);

var marker = block(220, 40, 40, 20, 20);
marker.setPosition(30, size.height - 30);
scene.addChild(marker);
marker.runAction(engine.RepeatForever.create(engine.Sequence.create(
    engine.MoveBy.create(2, size.width - 60, 0), engine.MoveBy.create(2, -(size.width - 60), 0))));

// The animated character (skeleton 1, written by demo/tools/make-skeleton-demo-data): its four
// parts are registered, then its action "wave" plays at the clip's frame rate, over and over.
var skeletons = Zyn.SkeletonMgr.sharedSkeletonMgr();
for (var part = 1; part <= 4; ++part) skeletons.AddSkeletonPart(1, part);
var hero = Zyn.VexaMovieClip.create(1, false);
hero.setScaleX(2);
hero.setScaleY(2);
hero.setPosition(size.width / 4, 40);
scene.addChild(hero, 1);
hero.runAction(engine.RepeatForever.create(Zyn.VexaMovieAction.create(hero, "wave")));

// [SECTION] menu (lower-left quarter): two buttons, each lights its own lamp when tapped; the
// host's tap events at chosen frames press them (see the Makefile's demo events). A button shows
// a lighter face while a finger is on it.
var lamps = [];
function button(y, colour) {
  var normal = block(colour.r, colour.g, colour.b, 48, 28);
  var pressed = block(255, 255, 255, 48, 28);
  var lamp = block(70, 70, 70, 24, 24);
  lamp.setPosition(245, y);
  scene.addChild(lamp);
  lamps.push(lamp);
  var item = engine.MenuItemSprite.create(normal, pressed, function () {
    lamp.setColor(colour);
    log("demo: button at " + y + " tapped");
  });
  item.setContentSize(48, 28);  // the hit area: the faces are stretched pictures
  item.setPosition(30, y);
  return item;
}
// Left of the character, their lamps right of it, both below the square.
var buttons = engine.Menu.create(button(40, {r: 40, g: 90, b: 230}), button(80, {r: 240, g: 140, b: 20}));
buttons.setPosition(0, 0);
scene.addChild(buttons, 2);

// [SECTION] labels (upper-left quarter): a TTF label of two centred lines in yellow, and a badge
// drawn once through a render texture (two blocks composed offscreen, shown as one sprite).
var title = engine.TextLabel.create("Korvel demo\n\u78ba  \u8a8d", "DejaVu Sans", 16, engine.size(160, 0), 1);
title.setColor({r: 255, g: 235, b: 90});
title.setPosition(90, 285);
scene.addChild(title, 3);

var badge = engine.RenderTexture.create(64, 32);
if (badge) {
  var plate = block(40, 60, 160, 64, 32);
  plate.setPosition(32, 16);
  var stripe = block(240, 240, 240, 64, 6);
  stripe.setPosition(32, 16);
  stripe.setRotation(-20);
  badge.beginWithClear(0, 0, 0, 0);
  plate.visit();
  stripe.visit();
  badge.end();
  badge.setPosition(10, 200);
  scene.addChild(badge, 3);
}

// [SECTION] paged table (upper-right quarter): three pictures side by side in a horizontal table
// view in page mode; a swipe of more than a quarter of its width turns one page (the host's
// swipe events in the Makefile turn it once), with the page-turn sound.
var pageFiles = ["demo/pages/page1.png", "demo/pages/page2.png", "demo/pages/page3.png"];
var pageSize = {width: 200, height: 120};
var pageSource = {
  numberOfCellsInTableView: function (table) { return pageFiles.length; },
  cellSizeForTable: function (table) { return engine.size(pageSize.width, pageSize.height); },
  tableCellAtIndex: function (table, idx) {
    var cell = table.dequeueCell();
    if (cell) cell.removeAllChildren();
    else cell = new engine.TableViewCell();
    var picture = engine.Sprite.create(pageFiles[idx]);
    var s = picture.getContentSize();
    picture.setScale(pageSize.width / s.width, pageSize.height / s.height);
    picture.setPosition(pageSize.width / 2, pageSize.height / 2);
    cell.addChild(picture);
    return cell;
  },
  pageMode: function (table) { return true; },
  cellNowPage: function (table, page) { log("demo: page " + (page + 1) + " of " + pageFiles.length); }
};
var pages = engine.TableView.create(pageSource, engine.size(pageSize.width, pageSize.height));
pages.setDirection(0);  // horizontal
pages.setPosition(size.width - pageSize.width - 20, size.height - pageSize.height - 15);  // clear of the square
pages.setDelegate({
  onTouchFinishPageIdx: function (table, page) { log("demo: swiped to page " + (page + 1)); }
});
scene.addChild(pages, 3);

// [SECTION] rich text (upper-left quarter, right of the badge): markup with two fonts and colours,
// an underline, an inline picture and a link whose taps are logged, and a stroked label.
var rich = engine.TextLabel.create(
    "<font color=orange size=14>Rich</font> <font face=DejaVuSerif color=#80d0ff>text</font> " +
    "<u color=red>under</u> <img src=uis/demo/gem.png width=12 height=12/> <a href=\"shop\">shop</a>",
    "DejaVu Sans", 11);
rich.setPosition(190, 240);
rich.setDelegate({rtLabelDidSelectLinkWithURL: function (label, url) { log("demo: link " + url + " tapped"); }});
scene.addChild(rich, 3);

var stroked = engine.TextLabel.create("Stroked", "DejaVu Sans", 16);
stroked.setColor({r: 255, g: 255, b: 255});
stroked.setStrokeAtt({r: 160, g: 20, b: 40}, 30);
stroked.stroke();
stroked.setPosition(190, 205);
scene.addChild(stroked, 3);

// [SECTION] carousel (lower-right quarter): seven picture cards in a row, the centred one
// largest and on top; the host's drag at frames 95 to 100 (see the Makefile's demo events)
// moves the row, which glides on to centre card 4.
var carouselCards = 7;
var carouselAdapter = {
  numberOfCellsInTableView: function (view) { return carouselCards; },
  cellsDistance: function () { return 36; },
  cellsScale: function () { return 0.25; },
  cellWidthAtIndex: function (index) { return 48; },
  tableCellAtIndex: function (view, index) {
    var cell = view.dequeueCell();
    if (!cell) {
      cell = new engine.TableViewCell();
      cell.setContentSize(48, 64);
    }
    cell.removeAllChildren();
    var card = engine.Sprite.create("carousel/card" + (index + 1) + ".png");
    card.setPosition(24, 32);
    cell.addChild(card);
    return cell;
  },
  tableCellSelectChange: function (previous, current) {
    if (current) log("demo: carousel card " + (current.getIdx() + 1) + " centred");
  }
};
var carousel = engine.KRTTableView.create(carouselAdapter, engine.size(260, 100));
carousel.setPosition(size.width - 270, 5);
scene.addChild(carousel, 2);

// Lifecycle callbacks the library calls around pauses.
function AppDidEnterBackground() {
  log("demo: entering the background");
}

function AppDidEnterForeground() {
  log("demo: back in the foreground");
}

if (director.getRunningScene()) {
  director.replaceScene(scene);
} else {
  director.runWithScene(scene);
}
log("demo: main scene shown");
