#include "tools/chain/words.h"

namespace orv::chain {

const std::vector<PageTemplate>& PageTemplates() {
  static const std::vector<PageTemplate> pages = {
      {"Starters", 1, Category::Food, 450, 950, false,
       {"Garlic Bread", "Bruschetta", "Calamari Rings", "Chicken Wings", "Nachos Grande", "Jalapeño Poppers",
        "Mozzarella Sticks", "Prawn Cocktail", "Hummus & Pita", "Spring Rolls", "Loaded Potato Skins", "Onion Rings",
        "Halloumi Fries", "Crab Cakes", "Stuffed Mushrooms", "Chicken Satay", "Scotch Egg", "Falafel Bites", "Chorizo Bites",
        "Padrón Peppers"}},
      {"Soups & Salads", 1, Category::Food, 550, 1250, false,
       {"Tomato Soup", "French Onion Soup", "Minestrone", "Caesar Salad", "Greek Salad", "Salade Niçoise",
        "Cobb Salad", "Chicken Caesar", "Quinoa Bowl", "Garden Salad", "Seafood Chowder", "Lentil Soup", "Thai Noodle Soup", "Caprese Salad", "Waldorf Salad", "Pea & Mint Soup"}},
      {"Burgers", 1, Category::Food, 950, 1650, false,
       {"Classic Burger", "Cheeseburger", "Bacon Burger", "BBQ Burger", "Mushroom Swiss", "Veggie Burger",
        "Chicken Burger", "Double Stack", "Blue Cheese Burger", "Jalapeño Burger", "Fish Burger", "Lamb Burger",
        "Pulled Pork Bun", "Smash Burger", "Halloumi Burger", "Bean Burger"}},
      {"Grill", 1, Category::Food, 1450, 2950, false,
       {"Ribeye Steak", "Sirloin Steak", "T-Bone Steak", "Half Chicken", "Pork Ribs", "Lamb Chops", "Mixed Grill",
        "Chicken Skewers", "Beef Fillet", "Gammon Steak", "Peri Peri Chicken", "Surf & Turf", "Pork Chop", "Chicken Thighs", "Flank Steak", "Lamb Kofta"}},
      {"Pasta", 1, Category::Food, 950, 1750, false,
       {"Spaghetti Bolognese", "Penne Arrabbiata", "Fettuccine Alfredo", "Lasagne", "Carbonara", "Pesto Linguine",
        "Seafood Linguine", "Mac & Cheese", "Ricotta Ravioli", "Gnocchi Sorrentina", "Penne Pollo", "Spaghetti Vongole",
        "Tagliatelle Funghi", "Orzo Primavera"}},
      {"Pizza", 1, Category::Food, 850, 1450, true,
       {"Margherita", "Pepperoni", "Hawaiian", "Quattro Formaggi", "Diavola", "Vegetariana", "Capricciosa",
        "BBQ Chicken Pizza", "Calzone", "Marinara", "Prosciutto & Rocket", "Funghi", "Tonno", "Nduja & Honey"}},
      {"Seafood", 1, Category::Food, 1350, 2650, false,
       {"Fish & Chips", "Grilled Salmon", "Sea Bass Fillet", "Garlic Prawns", "Seafood Platter", "Moules Marinière",
        "Tuna Steak", "Lobster Tail", "Calamari Plate", "Scampi", "Crab Linguine", "Grilled Octopus"}},
      {"Sides", 1, Category::Food, 250, 550, false,
       {"French Fries", "Sweet Potato Fries", "Mashed Potato", "Side Salad", "Coleslaw", "Garlic Mushrooms",
        "Steamed Vegetables", "Rice Pilaf", "Corn on the Cob", "Baked Potato", "Rösti", "Extra Cheese",
        "Extra Sauce", "Truffle Fries", "Garlic Naan", "Grilled Halloumi"}},
      {"Kids", 1, Category::Food, 450, 750, false,
       {"Kids Burger", "Kids Pasta", "Chicken Nuggets", "Fish Fingers", "Kids Pizza", "Mini Hot Dog", "Kids Fish & Chips", "Kids Sausage & Mash", "Kids Ice Cream"}},
      {"Desserts", 4, Category::Dessert, 450, 850, false,
       {"Chocolate Brownie", "Cheesecake", "Crème Brûlée", "Tiramisu", "Apple Pie", "Ice Cream 3 Scoops",
        "Panna Cotta", "Sticky Toffee Pudding", "Banana Split", "Fruit Salad", "Chocolate Fondant", "Lemon Tart", "Eton Mess", "Profiteroles", "Crêpes Suzette", "Affogato"}},
      {"Hot Drinks", 2, Category::Drink, 200, 450, true,
       {"Espresso", "Americano", "Cappuccino", "Café Latte", "Flat White", "Mocha", "Hot Chocolate", "English Tea",
        "Green Tea", "Herbal Tea", "Chai Latte", "Macchiato", "Cortado", "Matcha Latte"}},
      {"Soft Drinks", 2, Category::Drink, 200, 450, true,
       {"Cola", "Diet Cola", "Lemonade", "Orange Juice", "Apple Juice", "Sparkling Water", "Still Water", "Iced Tea",
        "Ginger Ale", "Vanilla Milkshake", "Chocolate Milkshake", "Berry Smoothie", "Lime Soda", "Mango Lassi", "Elderflower Pressé"}},
      {"Beer", 3, Category::Alcohol, 400, 750, false,
       {"House Lager Pint", "House Lager Half", "Pale Ale Pint", "Stout Pint", "Wheat Beer", "IPA Bottle",
        "Pilsner Bottle", "Cider Pint", "Alcohol-Free Beer", "Craft Porter", "Lager Bottle", "Belgian Tripel", "Craft Lager Can",
        "Shandy"}},
      {"Wine", 3, Category::Alcohol, 550, 3200, false,
       {"House Red Glass", "House White Glass", "Rosé Glass", "Prosecco Glass", "Merlot Bottle", "Cabernet Bottle",
        "Pinot Grigio Bottle", "Sauvignon Blanc Bottle", "Rioja Bottle", "Champagne Bottle", "Chianti Bottle", "Malbec Bottle", "Rosé Bottle", "Port Glass",
        "Dessert Wine Glass"}},
      {"Cocktails", 3, Category::Alcohol, 750, 1250, false,
       {"Mojito", "Margarita", "Piña Colada", "Cosmopolitan", "Old Fashioned", "Negroni", "Espresso Martini",
        "Aperol Spritz", "Daiquiri", "Long Island Iced Tea", "Whisky Sour", "Gin & Tonic", "Mai Tai", "Caipirinha", "Bloody Mary", "Tom Collins"}},
      {"Deli Counter", 1, Category::Deli, 1200, 3600, false,
       {"Olives per kg", "Smoked Ham per kg", "Salami per kg", "Cheddar per kg", "Brie per kg", "Pastrami per kg",
        "Marinated Peppers per kg", "Potato Salad per kg", "Parma Ham per kg", "Manchego per kg",
        "Smoked Salmon per kg"}},
      // The first item of the last page is the delivery charge; its price is the standard charge.
      {"Extras & Delivery", 5, Category::Extra, 30, 800, false,
       {"Delivery Charge", "Takeaway Bag", "Corkage", "Birthday Candle", "Gift Wrap"}},
  };
  return pages;
}

const std::vector<const char*>& PageTypeNames() {
  static const std::vector<const char*> names = {"Food", "Beverages", "Alcoholic Beverages", "Desserts", "Other"};
  return names;
}

const std::vector<const char*>& CompanyNames() {
  static const std::vector<const char*> names = {
      "Halvard Dining Ltd", "Brisa Foods Ltd", "Lantern Street Co", "Cedarline Hospitality", "Mareth Kitchens",
      "Copperleaf Group", "Saltmarsh Eateries", "Northwind Tables"};
  return names;
}

const std::vector<const char*>& BranchNames() {
  static const std::vector<const char*> names = {
      "Harbour Road", "Old Town", "Airport T2", "Riverside", "Market Square", "Station Plaza", "Northgate",
      "Westfield Mall", "University Quarter", "Lakeside", "Cathedral Close", "Docklands", "Hillcrest",
      "Canal Street", "Parkway", "Kingsbridge", "Seafront", "Mill Lane", "Orchard Park", "Clocktower"};
  return names;
}

const std::vector<const char*>& CityNames() {
  static const std::vector<const char*> names = {"Aldmoor", "Brennick", "Calloway", "Dunmere", "Eastholm",
                                                  "Fairhaven", "Greystone", "Hollowell"};
  return names;
}

const std::vector<const char*>& StreetNames() {
  static const std::vector<const char*> names = {"High Street", "Harbour Road", "Mill Lane", "Church Street",
                                                  "Station Road", "Market Place", "Quay Side", "Bridge Street",
                                                  "Park Avenue", "King's Walk"};
  return names;
}

const std::vector<const char*>& CustomerNames() {
  static const std::vector<const char*> names = {
      "J. Carter", "M. Okafor", "S. Lindqvist", "A. Novak", "R. Patel", "L. Moreau", "T. Brennan", "K. Tanaka",
      "P. Álvarez", "D. Schäfer", "E. Rossi", "N. O'Brien", "F. Haddad", "G. Kowalski", "H. Nguyen", "B. Müller",
      "C. Dubois", "I. Petrova", "O. Mensah", "V. Costa"};
  return names;
}

const std::vector<const char*>& ManagerNames() {
  static const std::vector<const char*> names = {"Alice Morgan", "Ben Ortiz", "Clara Weiss", "Dev Sharma",
                                                  "Elena Russo", "Farid Nasser", "Grace Lee", "Hugo Brandt"};
  return names;
}

}  // namespace orv::chain
